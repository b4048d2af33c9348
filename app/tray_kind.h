#pragma once

#include <QDBusConnection>

// What kind of notification area the desktop has. It decides how a click on
// the icon opens the reader and where balloons go.
enum class TrayKind {
    None,            // no notification area: balloons go to the notification service
    XEmbed,          // an X11 tray (XFCE, MATE, LXDE, plain window managers): double-click, Qt's balloon
    StatusNotifier,  // a StatusNotifierItem host on D-Bus (KDE Plasma, GNOME's AppIndicator extension):
                     // a click arrives as Activate, balloons go to the notification service
};

// Asks the session bus first, as Qt does when it picks how to show the icon.
TrayKind detectTrayKind(const QDBusConnection& bus);
