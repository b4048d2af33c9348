#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// Stands in for the desktop's notification service on a test's own bus: keeps
// every Notify call, its arguments joined by "|", and clicks a notification
// the way a person does on a desktop (the "default" action).
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // Takes the service name on the bus at `address`, on a connection of its own.
    explicit NotificationService(const QString& address);
    ~NotificationService() override;

    // Waits until `count` calls have come; false after five seconds.
    bool waitForCalls(qsizetype count);
    // Sends ActionInvoked for the last notification, as a click on it does.
    void clickLast();

    QStringList calls;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout);

private:
    QDBusConnection connection_;
    uint lastId_ = 0;
};
