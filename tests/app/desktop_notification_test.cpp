#include "app/desktop_notification.h"
#include "app/tray_controller.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace {

// Stands in for the desktop's notification service and keeps every call, its arguments joined by "|".
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    QStringList calls;

public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout) {
        calls << QStringList{appName, QString::number(replacesId), icon, summary, body,
                             QString::number(actions.size()), QString::number(hints.size()), QString::number(timeout)}
                     .join(u'|');
        return 1;
    }
};

// A session bus of the test's own, so no desktop the tests run on is disturbed.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        process_.start(daemon, {"--session", "--nofork", "--print-address=1"});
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

// The private bus with the stand-in service on it; `client` is where Pendrake's side calls from.
class DesktopNotificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        QDBusConnection service = QDBusConnection::connectToBus(bus.address, "notification-service");
        ASSERT_TRUE(service.registerObject("/org/freedesktop/Notifications", &notifications,
                                           QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
    }
    void TearDown() override { QDBusConnection::disconnectFromBus("notification-service"); }

    void waitForACall() {
        for (QDeadlineTimer deadline(5000); notifications.calls.isEmpty() && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    PrivateBus bus;
    NotificationService notifications;
};

TEST_F(DesktopNotificationTest, CarriesTheBalloonTextWithTheInformationIcon) {
    {
        QDBusConnection client = QDBusConnection::connectToBus(bus.address, "pendrake");
        DesktopNotification::show(client, "Work: 3 message(s)\rA&B <x>: Connection error", 3000);
        waitForACall();
    }
    QDBusConnection::disconnectFromBus("pendrake");
    EXPECT_EQ(notifications.calls, QStringList{"Pendrake|0|dialog-information|Pendrake|"
                                               "Work: 3 message(s)\nA&amp;B &lt;x&gt;: Connection error|0|0|3000"});
}

// Each test runs in a process of its own, so the session bus is first asked for here.
TEST_F(DesktopNotificationTest, TrayWithoutANotificationAreaSendsItsBalloonThere) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    TempDataDir data;
    data.write("Pendrake.ini", "");
    data.write("MailBox.ini", "[Work]\nPopServer=127.0.0.1\nPort=20\nLogin=a\nPassword=b\n[Skipped]\n");
    SingleInstance instance;
    ManualClock clock;
    ScriptedInternet internet;
    internet.answer = true;
    TrayController tray(data.path(), instance, clock, internet);
    tray.checkMail(tray.checkAction);
    waitForACall();
    ASSERT_EQ(notifications.calls.size(), 1);
    EXPECT_TRUE(notifications.calls[0].contains("|Work: Connection error|")) << notifications.calls[0].toStdString();
}

}  // namespace

#include "desktop_notification_test.moc"
