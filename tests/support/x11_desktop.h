#pragma once

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// A desktop of the test's own, as a user would have it: an X server (Xvfb)
// with the openbox window manager (or the one PENDRAKE_TEST_WM names), a private D-Bus session and, when asked,
// a notification area. Started before the QApplication, so the program under
// test connects to it (DISPLAY and DBUS_SESSION_BUS_ADDRESS are set for this
// process); everything is stopped when the object goes.
//
//   X11Desktop desktop(X11Desktop::Tray::XEmbed);   // throws when a part cannot start
//   QApplication application(argc, argv);          // on platform xcb
class X11Desktop {
public:
    enum class Tray {
        None,            // no notification area at all
        XEmbed,          // trayer, the tray of plain X11 panels (XFCE, MATE, LXDE, ...)
        StatusNotifier,  // a StatusNotifierItem watcher on D-Bus, what KDE and GNOME's extension provide
    };

    explicit X11Desktop(Tray tray);
    ~X11Desktop();
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    // The StatusNotifierItem services registered with the watcher so far ("service/path" or "service").
    QStringList registeredItems();

    // A property of the root window as xprop prints it, without the name.
    static QString rootProperty(const QString& name);
    // A property of a window as xprop prints it, without the name.
    static QString windowProperty(unsigned long window, const QString& name);
    // Where the X server has a window's top-left corner on the screen (not where Qt believes it is).
    static QPoint screenPosition(unsigned long window);
    // Whether the X server shows the window (mapped, and its parents too).
    static bool viewable(unsigned long window);
    // The client windows from bottom to top, as the window manager stacks them.
    static std::vector<unsigned long> stackingOrder();

private:
    // Starts a part of the desktop; its error output is kept for reading only when asked.
    QProcess& start(const QString& program, const QStringList& arguments, bool keepErrors = false);
    void startXServer();
    void startSessionBus();
    void startWindowManager();

    std::vector<std::unique_ptr<QProcess>> processes_;
    QProcess* watcher_ = nullptr;
    QStringList items_;
};

// The desktop a desktop test program runs on (started by its main).
X11Desktop& testDesktop();
