#include "app/desktop_notification.h"

#include "app/startup.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace DesktopNotification {

void show(const QDBusConnection& bus, const QString& text, int timeoutMs) {
    QDBusMessage notify =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                       QStringLiteral("/org/freedesktop/Notifications"),
                                       QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Services read the body as simple markup: a mailbox named "A&B" must show as typed.
    QString body = text.toHtmlEscaped();
    body.replace(u'\r', u'\n');
    notify << ApplicationTitle << 0u << QStringLiteral("dialog-information") << ApplicationTitle << body
           << QStringList() << QVariantMap() << timeoutMs;
    bus.call(notify, QDBus::NoBlock);
}

}  // namespace DesktopNotification
