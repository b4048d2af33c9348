#include "resources/resources.h"
#include "support/x11_desktop.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSystemTrayIcon>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace {
std::optional<X11Desktop> desktop;
}  // namespace

X11Desktop& testDesktop() { return *desktop; }

namespace {

int runTests(bool listingOnly) {
    if (X11Desktop::Tray::PENDRAKE_TEST_TRAY == X11Desktop::Tray::XEmbed && !listingOnly) {
        // The tray announces itself once it runs; the icons need it there.
        for (QDeadlineTimer deadline(15000); !QSystemTrayIcon::isSystemTrayAvailable() && !deadline.hasExpired();)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            fprintf(stderr, "the XEmbed tray did not start\n");
            return 1;
        }
    }
    return RUN_ALL_TESTS();
}

}  // namespace

// The programs whose tests need a real desktop: each starts its own X server,
// window manager, session bus and notification area of the kind it was built
// for (PENDRAKE_TEST_TRAY), then runs its tests on the xcb platform.
int main(int argc, char** argv) {
    initResources();
    ::testing::InitGoogleTest(&argc, argv);
    const bool listingOnly = ::testing::GTEST_FLAG(list_tests);
    if (listingOnly) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        desktop.emplace(X11Desktop::Tray::PENDRAKE_TEST_TRAY);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        result = runTests(listingOnly);
    }
    desktop.reset();
    return result;
}
