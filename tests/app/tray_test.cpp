#include "app/form1a.h"
#include "support/temp_data_dir.h"
#include "ui/reader/reader_window.h"
#include "support/test_clock.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

constexpr qint64 Minute = 60;

// Runs `action` on the modal window once the next one is open.
void whenModalOpens(std::function<void(QWidget*)> action) {
    QTimer::singleShot(0, qApp, [action] { action(QApplication::activeModalWidget()); });
}

class TrayTest : public ::testing::Test {
protected:
    TrayTest() {
        data.write(QStringLiteral("MailBox.ini"), "[Work]\nPopServer=127.0.0.1\nPort=1\nLogin=a\nPassword=b\n");
        data.write(QStringLiteral("Kestrin.ini"), "[Options]\nTimeInterval=15\n");
        data.write(QStringLiteral("Pendrake.ini"), "");
    }
    TForm1a& form() {
        if (!form_) form_ = std::make_unique<TForm1a>(data.path(), instance, clock, internet);
        return *form_;
    }
    void tick() { form().TimerEvent(&form().Timer1); }
    void manualCheck() { form().TimerEvent(form().MenuItem1); }

    TempDataDir data;
    SingleInstance instance;
    ManualClock clock;
    ScriptedInternet internet;  // offline: a pass that gets past its schedule only asks
    std::unique_ptr<TForm1a> form_;
};

TEST_F(TrayTest, StartsWithTheTrayMenuAndARunningMinuteTimer) {
    QStringList captions;
    for (const QAction* action : form().TrayMenu.actions()) captions << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(captions, QStringList({"Check mail now", "-", "Mail boxes", "Options", "-", "About", "Quit"}));
    EXPECT_EQ(form().TrayIcon.toolTip(), "Pendrake");
    EXPECT_TRUE(form().TrayIcon.isVisible());
    EXPECT_TRUE(form().Timer1.isActive());
    EXPECT_EQ(form().Timer1.interval(), 60000);
    EXPECT_FALSE(form().busy());
    EXPECT_EQ(form().state().lastCheckTime, clock.current);
    EXPECT_EQ(form().state().mailboxList, QStringList{"Work"});
}

// The offscreen platform has no notification area, like a desktop without one.
TEST_F(TrayTest, WithoutATrayStartsAnywayAndSaysSoOnce) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    testing::internal::CaptureStderr();
    form();
    const std::string errors = testing::internal::GetCapturedStderr();
    const QString line = "Pendrake: no system tray is available; mail is still checked on schedule\n";
    EXPECT_EQ(QString::fromStdString(errors).count(line), 1) << errors;
    EXPECT_TRUE(form().Timer1.isActive());
}

TEST_F(TrayTest, ScheduledPassesComeOnceTheIntervalHasPassedSinceTheLastCheck) {
    const QDateTime start = clock.current;
    form();
    struct Tick {
        qint64 secondsFromStart;
        int passesSoFar;
    };
    const Tick ticks[] = {
        {14 * Minute + 59, 0},  // 14 whole minutes
        {15 * Minute, 1},       // the first pass
        {16 * Minute, 1},       // counted from that pass now
        {29 * Minute + 59, 1},
        {30 * Minute, 2},
        {13 * Minute, 3},       // clock set back 17 minutes: the difference counts either way
        {5 * Minute, 3},        // set back 8 minutes: not yet
    };
    for (const Tick& t : ticks) {
        clock.current = start.addSecs(t.secondsFromStart);
        tick();
        EXPECT_EQ(internet.asked, t.passesSoFar) << "at " << t.secondsFromStart << " s";
    }
}

TEST_F(TrayTest, ManualCheckRunsAtOnceAndPostponesTheNextScheduledPass) {
    form();
    clock.advanceSeconds(10 * Minute);
    manualCheck();
    EXPECT_EQ(internet.asked, 1);
    EXPECT_EQ(form().state().lastCheckTime, clock.current);  // set although there was no connection
    clock.advanceSeconds(5 * Minute);
    tick();
    EXPECT_EQ(internet.asked, 1);
    clock.advanceSeconds(10 * Minute);
    tick();
    EXPECT_EQ(internet.asked, 2);
}

TEST_F(TrayTest, ChecksWithoutMailboxesDoNothingAtAll) {
    data.write(QStringLiteral("MailBox.ini"), "");
    const QDateTime start = form().state().lastCheckTime;
    clock.advanceSeconds(20 * Minute);
    manualCheck();
    tick();
    EXPECT_EQ(internet.asked, 0);
    EXPECT_EQ(form().state().lastCheckTime, start);
}

TEST_F(TrayTest, TicksReturnWhileAWindowFromTheTrayIsOpen) {
    form();
    clock.advanceSeconds(20 * Minute);
    bool busyInside = false;
    whenModalOpens([&](QWidget* window) {
        busyInside = form().busy();
        tick();
        manualCheck();
        form().MenuItem2Click();  // a second window cannot open either
        window->close();
    });
    form().MenuItem4Click();
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(internet.asked, 0);
    EXPECT_FALSE(form().busy());
    EXPECT_TRUE(form().Timer1.isActive());  // About leaves the timer running
    tick();  // the interval passed meanwhile: the first tick after runs the pass
    EXPECT_EQ(internet.asked, 1);
}

TEST_F(TrayTest, EditorAndOptionsStopTheTimerAndRereadWhatTheyChanged) {
    // Started where the language files are, so a new language shows in the menu.
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(PENDRAKE_SOURCE_DIR "/resources");
    form();
    QDir::setCurrent(previousFolder);
    bool timerInside = true;
    whenModalOpens([&](QWidget* window) {
        timerInside = form().Timer1.isActive();
        data.write(QStringLiteral("MailBox.ini"), "[Home]\n[Work]\n");
        window->close();
    });
    form().MenuItem2Click();
    EXPECT_FALSE(timerInside);
    EXPECT_TRUE(form().Timer1.isActive());
    EXPECT_FALSE(form().busy());
    EXPECT_EQ(form().state().mailboxList, QStringList({"Home", "Work"}));

    timerInside = true;
    whenModalOpens([&](QWidget* window) {
        timerInside = form().Timer1.isActive();
        data.write(QStringLiteral("Kestrin.ini"), "[Options]\nTimeInterval=3\nLanguage=2\n");
        window->close();
    });
    form().MenuItem3Click();
    EXPECT_FALSE(timerInside);
    EXPECT_TRUE(form().Timer1.isActive());
    EXPECT_EQ(form().state().checkInterval, 3);
    EXPECT_EQ(form().MenuItem1->text(), "Controlla la posta ora");
}

TEST_F(TrayTest, DoubleClickOpensTheReaderOnlyWithAConnection) {
    QWidget* shownWindow = nullptr;
    bool busyInside = true;
    whenModalOpens([&](QWidget* window) {
        busyInside = form().busy();
        shownWindow = window;
        window->close();
    });
    form().TrayIconDblClick();
    EXPECT_FALSE(busyInside);  // the Information dialog does not make the tray busy
    EXPECT_EQ(shownWindow, &form().information());
    EXPECT_EQ(form().information().messageLabel->text(), "Internet connection not available");

    internet.answer = true;
    bool readerShown = false;
    whenModalOpens([&](QWidget* window) {
        busyInside = form().busy();
        readerShown = qobject_cast<ReaderWindow*>(window) != nullptr;
        window->close();
    });
    form().TrayIconDblClick();
    EXPECT_TRUE(busyInside);
    EXPECT_TRUE(readerShown);
    EXPECT_FALSE(form().busy());
}

}  // namespace

namespace {

// Quit ends every event loop; the main loop's start and end make the next modal windows work again.
void resetAfterQuit() {
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

TEST_F(TrayTest, QuitAndTheUninstallMessageCloseAnOpenWindowAsCancelled) {
    for (const auto& end : std::initializer_list<std::function<void()>>{
             [&] { form().MenuItem5Click(); }, [&] { form().EventMessage(SingleInstance::UninstallWord); }}) {
        bool closedByQuit = true;
        whenModalOpens([&](QWidget* window) {
            end();
            // Still open if the quit did not reach the window's loop.
            QTimer::singleShot(0, qApp, [&closedByQuit, window] {
                closedByQuit = !QApplication::activeModalWidget();
                if (!closedByQuit) window->close();
            });
        });
        form().MenuItem2Click();
        resetAfterQuit();
        EXPECT_TRUE(closedByQuit);
        EXPECT_FALSE(form().busy());
        form().Timer1.stop();
    }
}

TEST_F(TrayTest, UninstallMessageWithAnotherWordIsIgnored) {
    for (const int word : {1025, 1027}) form().EventMessage(word);
    EXPECT_TRUE(form().Timer1.isActive());
}

}  // namespace
