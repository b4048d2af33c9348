/*
 * Works out what kind of notification area the desktop offers. A StatusNotifierWatcher on the
 * session bus that has a registered host wins; otherwise Qt's own tray check picks XEmbed or None.
 */
#include "app/tray_kind.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QSystemTrayIcon>

namespace {
const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
}  // namespace

TrayKind detectTrayKind(const QDBusConnection& bus) {
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(Watcher)) {
        const QDBusInterface watcher(Watcher, QStringLiteral("/StatusNotifierWatcher"), Watcher, bus);
        // A watcher with no host registered falls through to Qt's check.
        if (watcher.property("IsStatusNotifierHostRegistered").toBool()) return TrayKind::StatusNotifier;
    }
    return QSystemTrayIcon::isSystemTrayAvailable() ? TrayKind::XEmbed : TrayKind::None;
}
