#pragma once

#include <QDBusConnection>
#include <QString>

// The balloon where the desktop has no notification area: its notification
// service (org.freedesktop.Notifications on `bus`) shows the text instead,
// with the information icon, for `timeoutMs`. Like a balloon, nothing is
// reported when no service answers.
namespace DesktopNotification {

void show(const QDBusConnection& bus, const QString& text, int timeoutMs);

}  // namespace DesktopNotification
