#include "app/tray_controller.h"
#include "support/host_lookups.h"
#include "support/scripted_pop3_server.h"
#include "support/temp_data_dir.h"
#include "ui/reader/reader_window.h"
#include "support/test_clock.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    TrayController& tray() {
        if (!form_) form_ = std::make_unique<TrayController>(data.path(), instance, clock, internet);
        return *form_;
    }
    void tick() { tray().checkMail(&tray().minuteTimer); }
    void manualCheck() { tray().checkMail(tray().checkAction); }

    TempDataDir data;
    SingleInstance instance;
    ManualClock clock;
    ScriptedInternet internet;  // offline: a pass that gets past its schedule only asks
    std::unique_ptr<TrayController> form_;
};

TEST_F(TrayTest, StartsWithTheTrayMenuAndARunningMinuteTimer) {
    QStringList captions;
    for (const QAction* action : tray().trayMenu.actions()) captions << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(captions, QStringList({"Check mail now", "-", "Mail boxes", "Options", "-", "About", "Quit"}));
    EXPECT_EQ(tray().trayIcon.toolTip(), "Pendrake");
    EXPECT_TRUE(tray().trayIcon.isVisible());
    EXPECT_TRUE(tray().minuteTimer.isActive());
    EXPECT_EQ(tray().minuteTimer.interval(), 60000);
    EXPECT_FALSE(tray().busy());
    EXPECT_EQ(tray().state().lastCheckTime, clock.current);
    EXPECT_EQ(tray().state().mailboxList, QStringList{"Work"});
}

// The offscreen platform has no notification area, like a desktop without one.
TEST_F(TrayTest, WithoutATrayStartsAnywayAndSaysSoOnce) {
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    testing::internal::CaptureStderr();
    tray();
    const std::string errors = testing::internal::GetCapturedStderr();
    const QString line = "Pendrake: no system tray is available; mail is still checked on schedule\n";
    EXPECT_EQ(QString::fromStdString(errors).count(line), 1) << errors;
    EXPECT_TRUE(tray().minuteTimer.isActive());
}

TEST_F(TrayTest, ScheduledPassesComeOnceTheIntervalHasPassedSinceTheLastCheck) {
    const QDateTime start = clock.current;
    tray();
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
    tray();
    clock.advanceSeconds(10 * Minute);
    manualCheck();
    EXPECT_EQ(internet.asked, 1);
    EXPECT_EQ(tray().state().lastCheckTime, clock.current);  // set although there was no connection
    clock.advanceSeconds(5 * Minute);
    tick();
    EXPECT_EQ(internet.asked, 1);
    clock.advanceSeconds(10 * Minute);
    tick();
    EXPECT_EQ(internet.asked, 2);
}

// Without a mailbox a manual check only says so (its balloon opens the editor): no pass runs.
TEST_F(TrayTest, ChecksWithoutMailboxesRunNoPass) {
    data.write(QStringLiteral("MailBox.ini"), "");
    const QDateTime start = tray().state().lastCheckTime;
    clock.advanceSeconds(20 * Minute);
    manualCheck();
    tick();
    EXPECT_EQ(internet.asked, 0);
    EXPECT_EQ(tray().state().lastCheckTime, start);
}

TEST_F(TrayTest, TicksReturnWhileAWindowFromTheTrayIsOpen) {
    tray();
    clock.advanceSeconds(20 * Minute);
    bool busyInside = false;
    whenModalOpens([&](QWidget* window) {
        busyInside = tray().busy();
        tick();
        manualCheck();
        tray().openMailboxEditor();  // a second window cannot open either
        window->close();
    });
    tray().openAbout();
    EXPECT_TRUE(busyInside);
    EXPECT_EQ(internet.asked, 0);
    EXPECT_FALSE(tray().busy());
    EXPECT_TRUE(tray().minuteTimer.isActive());  // About leaves the timer running
    tick();  // the interval passed meanwhile: the first tick after runs the pass
    EXPECT_EQ(internet.asked, 1);
}

TEST_F(TrayTest, EditorAndOptionsStopTheTimerAndRereadWhatTheyChanged) {
    // Started where the language files are, so a new language shows in the menu.
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(PENDRAKE_SOURCE_DIR "/resources");
    tray();
    QDir::setCurrent(previousFolder);
    bool timerInside = true;
    whenModalOpens([&](QWidget* window) {
        timerInside = tray().minuteTimer.isActive();
        data.write(QStringLiteral("MailBox.ini"), "[Home]\n[Work]\n");
        window->close();
    });
    tray().openMailboxEditor();
    EXPECT_FALSE(timerInside);
    EXPECT_TRUE(tray().minuteTimer.isActive());
    EXPECT_FALSE(tray().busy());
    EXPECT_EQ(tray().state().mailboxList, QStringList({"Home", "Work"}));

    timerInside = true;
    whenModalOpens([&](QWidget* window) {
        timerInside = tray().minuteTimer.isActive();
        data.write(QStringLiteral("Kestrin.ini"), "[Options]\nTimeInterval=3\nLanguage=2\n");
        window->close();
    });
    tray().openOptions();
    EXPECT_FALSE(timerInside);
    EXPECT_TRUE(tray().minuteTimer.isActive());
    EXPECT_EQ(tray().state().checkInterval, 3);
    EXPECT_EQ(tray().checkAction->text(), "Controlla la posta ora");
}

TEST_F(TrayTest, RequestsOfALaterStartOpenTheirWindowOrCheck) {
    struct Case {
        InstanceRequest request;
        const char* window;
    } cases[] = {{InstanceRequest::ShowMailboxes, "MailboxEditor"},
                 {InstanceRequest::ShowOptions, "OptionsWindow"},
                 {InstanceRequest::ShowAbout, "AboutWindow"}};
    for (const Case& c : cases) {
        QString opened;
        whenModalOpens([&](QWidget* window) {
            opened = window->metaObject()->className();
            // A second request meanwhile opens nothing more: the open window is raised.
            tray().onInstanceRequest(InstanceRequest::ShowReader);
            window->close();
        });
        tray().onInstanceRequest(c.request);
        EXPECT_EQ(opened, c.window);
    }
    tray().onInstanceRequest(InstanceRequest::CheckNow);  // a manual check: the interval does not count
    EXPECT_EQ(internet.asked, 1);
}

TEST_F(TrayTest, AFirstStartWritesTheAutostartEntryItsOptionsShowAsOn) {
    TempDataDir fresh, config;
    const QByteArray previousConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    {
        TrayController first(fresh.path(), instance, clock, internet);
        EXPECT_TRUE(fresh.read("Kestrin.ini").contains("AutoRun=1"));
    }
    const QByteArray entry = config.read("autostart/Kestrin.desktop");
    EXPECT_TRUE(entry.contains("\nExec=" + QCoreApplication::applicationFilePath().toUtf8() + "\n")) << entry.data();
    for (const char* line : {"\nName=Pendrake\n", "\nIcon=pendrake\n", "\nComment="})
        EXPECT_TRUE(entry.contains(line)) << line;
    // Later starts leave the user's choice alone.
    QFile::remove(config.file("autostart/Kestrin.desktop"));
    { TrayController again(fresh.path(), instance, clock, internet); }
    EXPECT_FALSE(QFile::exists(config.file("autostart/Kestrin.desktop")));
    qputenv("XDG_CONFIG_HOME", previousConfig);
}

TEST_F(TrayTest, DoubleClickOpensTheReaderOnlyWithAConnection) {
    const QByteArray work = "[Work]\nPopServer=127.0.0.1\nPort=1\nLogin=a\nPassword=b\n";
    data.write(QStringLiteral("MailBox.ini"), "[Away]\nPopServer=pop.example.org\nPort=1\nLogin=a\nPassword=b\n");
    QWidget* shownWindow = nullptr;
    bool busyInside = true;
    whenModalOpens([&](QWidget* window) {
        busyInside = tray().busy();
        shownWindow = window;
        window->close();
    });
    tray().openReader();
    EXPECT_FALSE(busyInside);  // the Information dialog does not make the tray busy
    EXPECT_EQ(shownWindow, &tray().information());
    EXPECT_EQ(tray().information().messageLabel->text(), "Internet connection not available");

    // A mailbox on this machine opens the reader without a network, as a connection does.
    for (const bool connected : {false, true}) {
        data.write(QStringLiteral("MailBox.ini"), work);
        internet.answer = connected;
        bool readerShown = false;
        whenModalOpens([&](QWidget* window) {
            busyInside = tray().busy();
            readerShown = qobject_cast<ReaderWindow*>(window) != nullptr;
            window->close();
        });
        tray().openReader();
        EXPECT_TRUE(busyInside);
        EXPECT_TRUE(readerShown);
        EXPECT_FALSE(tray().busy());
    }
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
             [&] { tray().quit(); }, [&] { tray().onInstanceMessage(SingleInstance::UninstallWord); }}) {
        bool closedByQuit = true;
        whenModalOpens([&](QWidget* window) {
            end();
            // Still open if the quit did not reach the window's loop.
            QTimer::singleShot(0, qApp, [&closedByQuit, window] {
                closedByQuit = !QApplication::activeModalWidget();
                if (!closedByQuit) window->close();
            });
        });
        tray().openMailboxEditor();
        resetAfterQuit();
        EXPECT_TRUE(closedByQuit);
        EXPECT_FALSE(tray().busy());
        tray().minuteTimer.stop();
    }
}

// Quit and the uninstall message while a check waits on a server that never
// answers, or on a resolver that never answers: the pass ends at once with its
// connection closed, not after the time-outs, so the program can exit.
TEST_F(TrayTest, QuitAndTheUninstallMessageEndARunningPassAtOnce) {
    const HangingResolver resolver;
    for (const bool uninstall : {false, true}) {
        for (const QByteArray server : {"127.0.0.1", "pop.hanging.test"}) {
            SCOPED_TRACE(server.toStdString());
            ScriptedPop3Server silent({});
            data.write(QStringLiteral("MailBox.ini"), "[Work]\nPopServer=" + server + "\nPort=" +
                                                          QByteArray::number(silent.port()) +
                                                          "\nLogin=a\nPassword=b\n[Home]\nPopServer=127.0.0.1\n"
                                                          "Port=1\nLogin=a\nPassword=b\n");
            form_.reset();
            internet.answer = true;
            QTimer::singleShot(300, qApp, [&] {
                if (uninstall) tray().onInstanceMessage(SingleInstance::UninstallWord);
                else tray().quit();
            });
            QElapsedTimer elapsed;
            elapsed.start();
            manualCheck();
            EXPECT_LT(elapsed.elapsed(), 3000) << "the read time-out is 30 s, the connect time-out 15 s";
            EXPECT_FALSE(tray().busy());
            if (server == "127.0.0.1") {
                EXPECT_EQ(silent.receivedWhenDone(), QStringList()) << "closed without QUIT";
            }
            resetAfterQuit();
        }
    }
}

QImage shown(const QIcon& icon) { return icon.pixmap(22).toImage(); }

// The icon shows the result of the last check that reached the servers;
// opening the reader leaves it as it is.
TEST_F(TrayTest, TheIconShowsTheLastChecksResult) {
    ScriptedPop3Server work({ScriptedPop3Server::send("+OK ready\r\n"), ScriptedPop3Server::reply("-ERR\r\n"),
                             ScriptedPop3Server::reply("+OK\r\n"), ScriptedPop3Server::reply("+OK\r\n"),
                             ScriptedPop3Server::reply("+OK 3 900\r\n"), ScriptedPop3Server::reply("+OK\r\n")});
    data.write(QStringLiteral("MailBox.ini"),
               "[Work]\nPopServer=127.0.0.1\nPort=" + QByteArray::number(work.port()) + "\nLogin=a\nPassword=b\n");
    internet.answer = true;
    EXPECT_EQ(shown(tray().trayIcon.icon()), shown(trayIconFor({})));
    manualCheck();
    const QImage mail = shown(trayIconFor({TrayLook::Mail, 3}));
    EXPECT_EQ(shown(tray().trayIcon.icon()), mail);

    data.write(QStringLiteral("MailBox.ini"), "");
    whenModalOpens([](QWidget* window) { window->close(); });
    tray().openReader();
    EXPECT_EQ(shown(tray().trayIcon.icon()), mail);

    data.write(QStringLiteral("MailBox.ini"), "[Work]\nPopServer=127.0.0.1\nPort=" +
                                                  QByteArray::number(refusingPort()) + "\nLogin=a\nPassword=b\n");
    manualCheck();
    EXPECT_EQ(shown(tray().trayIcon.icon()), shown(trayIconFor({TrayLook::Warning, 0})));
}

TEST_F(TrayTest, UninstallMessageWithAnotherWordIsIgnored) {
    for (const int word : {1025, 1027}) tray().onInstanceMessage(word);
    EXPECT_TRUE(tray().minuteTimer.isActive());
}

}  // namespace
