// The tray program in an XEmbed notification area (trayer under openbox), as
// on XFCE, MATE, LXDE and plain window managers: real clicks on its icon and
// on Qt's balloon.
#include "app/tray_controller.h"
#include "desktop/desktop_driver.h"
#include "desktop/listed_mailbox.h"
#include "support/picture_colours.h"
#include "support/scripted_pop3_server.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"
#include "ui/mailboxes/mailbox_editor.h"
#include "ui/reader/reader_window.h"

#include <QLabel>

namespace {

using namespace DesktopDriver;
using Server = ScriptedPop3Server;

// The balloon Qt shows at an XEmbed tray icon, once the X server shows it.
QWidget* balloon() {
    // Returns the first top-level QBalloonTip that both Qt holds visible and the X server reports
    // viewable, so a balloon that Qt has shown but X has not yet mapped counts as not there.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->inherits("QBalloonTip") && window->isVisible() && X11Desktop::viewable(xWindow(window)))
            return window;
    // Null while no balloon is up; callers poll through waitFor until it is non-null.
    return nullptr;
}

// Collects the texts of every QLabel inside the window, in findChildren order, skipping empty
// ones, so a balloon compares as just its title and its message.
QStringList labels(const QWidget* window) {
    QStringList texts;
    for (const QLabel* label : window->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

class XEmbedTrayTest : public ::testing::Test {
protected:
    XEmbedTrayTest() {
        data.write("Pendrake.ini", "");
        internet.answer = true;
    }
    // Builds the tray on the fixture's folder, clock and internet, then waits for the icon to
    // dock; an EXPECT rather than an ASSERT, so a test goes on and fails at its own checks.
    TrayController& startTray() {
        tray = std::make_unique<TrayController>(data.path(), instance, clock, internet);
        EXPECT_TRUE(waitUntilDocked(tray->trayIcon)) << "the icon never docked";
        return *tray;
    }
    // Taken from the docked icon's geometry, so it is only meaningful after startTray.
    QPoint iconCentre() const { return tray->trayIcon.geometry().center(); }

    TempDataDir data;
    SingleInstance instance;
    ManualClock clock;
    ScriptedInternet internet;
    // Null until startTray, which every test calls before touching tray.
    std::unique_ptr<TrayController> tray;
};

TEST_F(XEmbedTrayTest, ADoubleClickOnTheIconOpensTheReaderAndASingleClickDoesNot) {
    startTray();
    EXPECT_EQ(tray->trayKind(), TrayKind::XEmbed);
    bool opened = false;
    // Any modal window mapped during the 800 ms after the single click marks opened and is closed
    // at once, so a wrongly opened window cannot block the test.
    const QPointer<QTimer> poll = whenModalIsMapped([&](QWidget* window) {
        opened = true;
        window->close();
    });
    clickOnScreen(iconCentre());
    waitFor([] { return false; }, 800);
    delete poll;
    EXPECT_FALSE(opened);
    // Two clicks at the same point make the double click.
    EXPECT_EQ(windowOpenedBy([&] { clickOnScreen(iconCentre(), 2); }), "ReaderWindow");
}

TEST_F(XEmbedTrayTest, TheBalloonHasALinePerMailboxAndItsClickOpensTheReader) {
    // Home points at a refusing port, so one pass yields one success and one failure.
    const QByteArray refusing = QByteArray::number(refusingPort());
    // A slow greeting, so the pass can be seen at work.
    Server work({Server::send("+OK ready\r\n", 700), Server::reply("-ERR\r\n"), Server::reply("+OK\r\n"),
                 Server::reply("+OK\r\n"), Server::reply("+OK 3 900\r\n"), Server::reply("+OK\r\n")});
    // Work comes first, and the tooltip and the balloon list the mailboxes in that order.
    data.write("MailBox.ini", "[Work]\nPopServer=127.0.0.1\nPort=" + QByteArray::number(work.port()) +
                                  "\nLogin=anna\nPassword=secret\n[Home]\nPopServer=127.0.0.1\nPort=" + refusing +
                                  "\nLogin=anna\nPassword=secret\n");
    startTray();

    QString toolTipWhileChecking;
    bool menuEnabledWhileChecking = true;
    // Fires while checkMail is still inside its pass, because Work's greeting is held back 700 ms;
    // checkMail keeps processing events while it waits, so the lambda runs before it returns.
    QTimer::singleShot(300, [&] {
        toolTipWhileChecking = tray->trayIcon.toolTip();
        menuEnabledWhileChecking = tray->checkAction->isEnabled() || tray->optionsAction->isEnabled();
    });
    tray->checkMail(tray->checkAction);
    EXPECT_EQ(toolTipWhileChecking, "Pendrake\nChecking mail...");
    EXPECT_FALSE(menuEnabledWhileChecking);
    // Once the pass ends, checking is possible again and Quit is enabled.
    EXPECT_TRUE(tray->checkAction->isEnabled() && tray->quitAction->isEnabled());
    EXPECT_EQ(tray->trayIcon.toolTip(), "Pendrake\nLast check: " + QLocale().toString(QTime(9, 0), QLocale::ShortFormat) +
                                            "\nWork: 3 message(s)\nHome: Connection refused");

    ASSERT_TRUE(waitFor([] { return balloon() != nullptr; }));
    // The balloon says "Connection error" for Home where the tooltip says "Connection refused".
    EXPECT_EQ(labels(balloon()), QStringList({"Pendrake", "Work: 3 message(s)\nHome: Connection error"}));
    data.write("MailBox.ini", "");  // the reader then has nothing to list
    // The point is the balloon's position as the X server reports it, plus its own centre, so the
    // real click lands on it.
    const QPoint onBalloon = X11Desktop::screenPosition(xWindow(balloon())) + balloon()->rect().center();
    EXPECT_EQ(windowOpenedBy([&] { clickOnScreen(onBalloon); }), "ReaderWindow");
}

// What the tray shows of the icon on screen: the quiet envelope before the
// first check, the count after a check that found mail, the warning sign
// after one that failed.
TEST_F(XEmbedTrayTest, TheIconOnTheTrayShowsTheLastChecksResult) {
    const auto work = checkedServer(3);
    data.write("MailBox.ini", scriptedSection("Work", work.get()));
    startTray();
    const QImage quiet = iconOnScreen(tray->trayIcon);
    tray->checkMail(tray->checkAction);
    const QImage mail = iconOnScreen(tray->trayIcon);
    // With no server given the section points at the refusing port, so this second check fails.
    data.write("MailBox.ini", scriptedSection("Work", nullptr));
    tray->checkMail(tray->checkAction);
    const QImage warning = iconOnScreen(tray->trayIcon);

    EXPECT_FALSE(quiet.isNull());
    // Before any check the icon holds neither badge red nor warning amber; after a check, more
    // than 10 pixels of the matching colour count as that look.
    EXPECT_EQ(pixelsLike(quiet, BadgeRed) + pixelsLike(quiet, WarningAmber), 0);
    EXPECT_GT(pixelsLike(mail, BadgeRed), 10);
    EXPECT_EQ(pixelsLike(mail, WarningAmber), 0);
    EXPECT_GT(pixelsLike(warning, WarningAmber), 10);
    EXPECT_EQ(pixelsLike(warning, BadgeRed), 0);
}

TEST_F(XEmbedTrayTest, WithoutAMailboxTheCheckSaysSoAndItsBalloonOpensTheEditor) {
    startTray();
    tray->checkMail(tray->checkAction);
    ASSERT_TRUE(waitFor([] { return balloon() != nullptr; }));
    EXPECT_EQ(labels(balloon()), QStringList({"Pendrake", "No mailbox is set up yet. Click here to add one."}));
    const QPoint onBalloon = X11Desktop::screenPosition(xWindow(balloon())) + balloon()->rect().center();
    EXPECT_EQ(windowOpenedBy([&] { clickOnScreen(onBalloon); }), "MailboxEditor");
}

}  // namespace
