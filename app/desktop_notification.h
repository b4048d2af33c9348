#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// The balloon where the notification area is no XEmbed tray (a
// StatusNotifierItem host, or none at all): the desktop's notification service
// (org.freedesktop.Notifications on the bus given) shows it, titled "Pendrake",
// with the information icon and one line per mailbox. Each balloon replaces
// the one before. A click on it, where the service offers that, is reported by
// clicked(). As with a balloon, nothing is reported when no service answers.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(const QDBusConnection& bus, QObject* parent = nullptr);

    // `text` has a carriage return between its lines; `clickLabel` names what a click does.
    void show(const QString& text, const QString& clickLabel, int timeoutMs);

signals:
    void clicked();

private slots:
    void actionInvoked(uint id, const QString& action);

private:
    QDBusConnection bus_;
    uint shownId_ = 0;  // the service's id of the balloon on screen, 0 before the first
};
