// The tray program on a StatusNotifierItem host (what KDE Plasma and GNOME's
// AppIndicator extension provide), over a real D-Bus session: the host's
// click arrives as Activate, balloons go to the notification service.
#include "app/tray_controller.h"
#include "desktop/desktop_driver.h"
#include "support/notification_service.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"

#include <QDBusMessage>

namespace {

using namespace DesktopDriver;

class StatusNotifierTrayTest : public ::testing::Test {
protected:
    StatusNotifierTrayTest() {
        data.write("Pendrake.ini", "");
        internet.answer = true;
    }
    // What the panel does on a click on the item: Activate, from a connection of its own.
    void activateItem() {
        QDBusConnection panel = QDBusConnection::connectToBus(busAddress, "panel");
        const QString service = items.first().section(u'/', 0, 0);
        QDBusMessage activate = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                               "org.kde.StatusNotifierItem", "Activate");
        activate << 10 << 10;
        panel.call(activate, QDBus::NoBlock);
    }
    TrayController& startTray() {
        tray = std::make_unique<TrayController>(data.path(), instance, clock, internet);
        EXPECT_TRUE(waitFor([&] {
            items = testDesktop().registeredItems();
            return !items.isEmpty();
        })) << "the item never registered with the watcher";
        return *tray;
    }

    const QString busAddress = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    NotificationService notifications{busAddress};
    TempDataDir data;
    SingleInstance instance;
    ManualClock clock;
    ScriptedInternet internet;
    std::unique_ptr<TrayController> tray;
    QStringList items;
};

TEST_F(StatusNotifierTrayTest, ActivateOpensTheReaderAndBalloonsAreNotificationsWithALinePerMailbox) {
    data.write("MailBox.ini", "[Work]\nPopServer=127.0.0.1\nPort=20\nLogin=a\nPassword=b\n"
                              "[Home]\nPopServer=127.0.0.1\nPort=21\nLogin=a\nPassword=b\n");
    startTray();
    EXPECT_EQ(tray->trayKind(), TrayKind::StatusNotifier);

    tray->checkMail(tray->checkAction);
    ASSERT_TRUE(notifications.waitForCalls(1));
    EXPECT_EQ(notifications.calls[0], "Pendrake|0|dialog-information|Pendrake|"
                                      "Work: Connection error\nHome: Connection error|"
                                      "default,Open the reader|desktop-entry|3000");
    data.write("MailBox.ini", "");  // the reader then has nothing to list
    EXPECT_EQ(windowOpenedBy([&] { notifications.clickLast(); }), "ReaderWindow");
    EXPECT_EQ(windowOpenedBy([&] { activateItem(); }), "ReaderWindow");
}

}  // namespace
