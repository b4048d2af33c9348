/*
 * Shows balloons through the desktop notification service over D-Bus and listens for its
 * ActionInvoked signal. show() sends Notify without waiting, passing the id of the last balloon so
 * the service replaces it. The id from the reply is stored when it arrives, and actionInvoked
 * emits clicked() only for that id and the default action.
 */
#include "app/desktop_notification.h"

#include "app/startup.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString ClickAction = QStringLiteral("default");
}  // namespace

DesktopNotifier::DesktopNotifier(const QDBusConnection& bus, QObject* parent) : QObject(parent), bus_(bus) {
    // The subscription is made once, at construction, and covers every balloon shown afterwards.
    bus_.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
}

void DesktopNotifier::show(const QString& text, const QString& clickLabel, int timeoutMs) {
    QDBusMessage notify = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    // Services read the body as simple markup: a mailbox named "A&B" must show as typed.
    QString body = text.toHtmlEscaped();
    // Escaping comes first and leaves carriage returns alone; only then do they become the
    // newlines the service breaks lines on.
    body.replace(u'\r', u'\n');
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("pendrake")}};
    // Notify takes the application name, the id to replace, the icon, the summary, the body, the
    // actions as key and label pairs, the hints and the timeout, in this order.
    notify << ApplicationTitle << shownId_ << QStringLiteral("dialog-information") << ApplicationTitle << body
           << QStringList{ClickAction, clickLabel} << hints << timeoutMs;
    auto* reply = new QDBusPendingCallWatcher(bus_.asyncCall(notify), this);
    connect(reply, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<uint> id = *call;
        // When no service answers, the reply is invalid and shownId_ keeps its value, 0 before any
        // balloon.
        if (id.isValid()) shownId_ = id.value();
        call->deleteLater();
    });
}

void DesktopNotifier::actionInvoked(uint id, const QString& action) {
    // The signal reaches every program on the bus: only our balloon counts.
    if (id != 0 && id == shownId_ && action == ClickAction) emit clicked();
}
