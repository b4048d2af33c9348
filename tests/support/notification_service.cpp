/*
 * Fakes the desktop's notification service on a connection of its own: Notify records each call as
 * one "|"-joined line and returns a growing id, clickLast signals ActionInvoked for the newest id,
 * and waitForCalls runs the event loop, through which incoming D-Bus calls arrive.
 */
#include "support/notification_service.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>

namespace {
const QString ConnectionName = QStringLiteral("notification-service");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");
}  // namespace

NotificationService::NotificationService(const QString& address)
    : connection_(QDBusConnection::connectToBus(address, ConnectionName)) {
    connection_.registerObject(Path, this, QDBusConnection::ExportAllSlots);
    connection_.registerService(Interface);
}

// Disconnects by the same connection name the constructor used.
NotificationService::~NotificationService() { QDBusConnection::disconnectFromBus(ConnectionName); }

bool NotificationService::waitForCalls(qsizetype count) {
    // Processes events in 20 ms slices until enough calls are recorded or five seconds pass.
    for (QDeadlineTimer deadline(5000); calls.size() < count;) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void NotificationService::clickLast() {
    QDBusMessage click = QDBusMessage::createSignal(Path, Interface, QStringLiteral("ActionInvoked"));
    click << lastId_ << QStringLiteral("default");
    connection_.send(click);
}

uint NotificationService::Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                                 const QString& body, const QStringList& actions, const QVariantMap& hints,
                                 int timeout) {
    // Lists become comma-joined and hints keep only their keys: actions {"default","Open"} give
    // "default,Open".
    calls << QStringList{appName, QString::number(replacesId), icon, summary, body, actions.join(u','),
                         QStringList(hints.keys()).join(u','), QString::number(timeout)}
                 .join(u'|');
    // Ids start at 1, and clickLast reuses the latest.
    return ++lastId_;
}
