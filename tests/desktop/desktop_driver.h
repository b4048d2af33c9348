#pragma once

// Drives the test desktop as a person does: real pointer clicks through the X
// server (xdotool), and waits that keep the event loop running.
#include "support/x11_desktop.h"

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QDeadlineTimer>
#include <QPoint>
#include <QPointer>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace DesktopDriver {

// Runs the event loop until `condition` holds; false when `ms` passed first.
inline bool waitFor(const std::function<bool()>& condition, int ms = 5000) {
    for (QDeadlineTimer deadline(ms); !condition();) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Waits until the tray icon has docked and the tray has settled: Qt hears of
// the tray window once more shortly after docking, and takes down a balloon
// shown before that.
inline bool waitUntilDocked(const QSystemTrayIcon& icon) {
    if (!waitFor([&] { return icon.geometry().isValid(); })) return false;
    waitFor([] { return false; }, 1500);
    return true;
}

// Moves the real pointer to a point of the screen and clicks there `clicks` times.
inline void clickOnScreen(const QPoint& point, int clicks = 1) {
    QProcess xdotool;
    xdotool.start("xdotool", {"mousemove", QString::number(point.x()), QString::number(point.y()), "sleep", "0.1",
                              "click", "--repeat", QString::number(clicks), "--delay", "60", "1"});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
}

// The X window of a window on screen. Qt may replace a window's native window
// after it first made it (the balloon does), so ask its QWindow.
inline unsigned long xWindow(const QWidget* window) {
    return window->windowHandle() ? window->windowHandle()->winId() : window->winId();
}

// Where the window manager stacks `window` among the client windows (bottom 0); -1 when it is not listed.
inline int stackingIndex(const QWidget* window) {
    const std::vector<unsigned long> order = X11Desktop::stackingOrder();
    const auto found = std::find(order.begin(), order.end(), xWindow(window));
    return found == order.end() ? -1 : int(found - order.begin());
}

// Runs `look` on the modal window the next step opens, once the window
// manager has mapped it; `look` must close it. Delete the timer returned when
// no window may come any more.
inline QPointer<QTimer> whenModalIsMapped(std::function<void(QWidget*)> look) {
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, look] {
        QWidget* window = QApplication::activeModalWidget();
        if (!window || !window->isVisible() || stackingIndex(window) < 0) return;
        poll->stop();
        poll->deleteLater();
        look(window);
    });
    poll->start(30);
    return poll;
}

// The tray icon as the notification area shows it on screen, once it has had
// time to repaint (balloons out of the way).
inline QImage iconOnScreen(const QSystemTrayIcon& icon) {
    waitFor([] { return false; }, 400);
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QBalloonTip")) window->hide();
    waitFor([] { return false; }, 200);
    const QRect at = icon.geometry();
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage();
}

// The class name of the modal window that `act` opened, once mapped; it is closed again.
inline QString windowOpenedBy(const std::function<void()>& act) {
    QString opened;
    const QPointer<QTimer> poll = whenModalIsMapped([&](QWidget* window) {
        opened = window->metaObject()->className();
        window->close();
    });
    act();
    waitFor([&] { return !opened.isEmpty(); });
    delete poll;
    return opened;
}

}  // namespace DesktopDriver
