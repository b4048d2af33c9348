/*
 * Tests desktop notifications over D-Bus. Each test starts its own dbus-daemon and puts a
 * notification service on it that records every call as one '|'-joined string. One test drives
 * DesktopNotifier directly and checks the recorded fields, the markup escaping and the click
 * signal. The other builds a TrayController with no tray available and checks that a check's
 * result still reaches the bus.
 */
#include "app/desktop_notification.h"
#include "app/tray_controller.h"
#include "support/notification_service.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A session bus of the test's own, so no desktop the tests run on is disturbed.
class PrivateBus {
public:
    PrivateBus() {
        // If dbus-daemon cannot be found the address stays empty, and SetUp then fails the test
        // instead of using the desktop's bus.
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        process_.start(daemon, {"--session", "--nofork", "--print-address=1"});
        // --print-address=1 writes the bus address to stdout, so the first line read is the
        // address.
        if (process_.waitForReadyRead(5000)) address = QString::fromUtf8(process_.readLine()).trimmed();
    }
    ~PrivateBus() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString address;

private:
    QProcess process_;
};

// The private bus with the stand-in service on it.
class DesktopNotificationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(bus.address.isEmpty()) << "dbus-daemon is not installed"; }

    PrivateBus bus;
    // Declared after bus, so it is built with the address already set.
    NotificationService notifications{bus.address};
};

TEST_F(DesktopNotificationTest, ShowsOneLinePerMailboxTitledPendrakeAndReportsItsClick) {
    QDBusConnection client = QDBusConnection::connectToBus(bus.address, "pendrake");
    {
        DesktopNotifier notifier(client);
        QSignalSpy clicked(&notifier, &DesktopNotifier::clicked);
        notifier.show("Work: 3 message(s)\rA&B <x>: Connection error", "Open the reader", 3000);
        ASSERT_TRUE(notifications.waitForCalls(1));
        // The '\r' between lines becomes '\n', and &, < and > are escaped, because the body is
        // sent as markup.
        EXPECT_EQ(notifications.calls[0], "Pendrake|0|dialog-information|Pendrake|"
                                          "Work: 3 message(s)\nA&amp;B &lt;x&gt;: Connection error|"
                                          "default,Open the reader|desktop-entry|3000");
        notifications.clickLast();
        EXPECT_TRUE(clicked.wait(5000));

        // The next balloon takes the place of the one on screen.
        notifier.show("Work: 4 message(s)", "Open the reader", 3000);
        ASSERT_TRUE(notifications.waitForCalls(2));
        // The second field goes from 0 to 1: the new call names the earlier notification to be
        // replaced.
        EXPECT_TRUE(notifications.calls[1].startsWith("Pendrake|1|")) << notifications.calls[1].toStdString();
    }
    // Disconnecting only after the inner scope has destroyed the notifier keeps its connection in
    // use until it is gone.
    QDBusConnection::disconnectFromBus("pendrake");
}

// Each test runs in a process of its own, so the session bus is first asked for here.
TEST_F(DesktopNotificationTest, TrayWithoutANotificationAreaSendsItsBalloonThere) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    // The address is set before anything in this process opens the session bus, so the tray's
    // balloon goes to the private bus.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    TempDataDir data;
    data.write("Pendrake.ini", "");
    data.write("MailBox.ini", "[Work]\nPopServer=127.0.0.1\nPort=20\nLogin=a\nPassword=b\n[Skipped]\n");
    SingleInstance instance;
    ManualClock clock;
    ScriptedInternet internet;
    internet.answer = true;
    TrayController tray(data.path(), instance, clock, internet);
    EXPECT_EQ(tray.trayKind(), TrayKind::None);
    // Work's port refuses and the section without settings is skipped, so the notification body
    // holds only Work's error line.
    tray.checkMail(tray.checkAction);
    ASSERT_TRUE(notifications.waitForCalls(1));
    EXPECT_TRUE(notifications.calls[0].contains("|Pendrake|Work: Connection error|")) << notifications.calls[0].toStdString();
}

}  // namespace
