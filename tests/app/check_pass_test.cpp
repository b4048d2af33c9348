#include "app/check_pass.h"
#include "support/scripted_pop3_server.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

using Server = ScriptedPop3Server;

// Greeting, refused CAPA, USER and PASS accepted, then STAT answered with `stat`.
QList<Server::Step> loggedInWithStat(const QByteArray& stat) {
    return {Server::send("+OK ready\r\n"), Server::reply("-ERR no CAPA\r\n"), Server::reply("+OK\r\n"),
            Server::reply("+OK\r\n"), Server::reply(stat)};
}

// A loopback port that refuses connections: bound once, then released.
quint16 refusingPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

class CheckPassTest : public ::testing::Test {
protected:
    CheckPassTest() : settings(data.path(), data.path()) { internet.answer = true; }

    // One pass, as the tray would run it an hour after its last check.
    std::optional<Balloon> run(CheckKind kind) {
        state = CheckState::atStartUp(settings, clock);
        state.lastCheckTime = clock.current.addSecs(-3600);
        CheckPass pass(settings, catalogue, clock, internet);
        pass.processMessages = processMessages;
        pass.mailboxTimeLimitMs = mailboxTimeLimitMs;
        return pass.run(state, kind);
    }
    void writeMailboxes(const QByteArray& ini) { data.write(QStringLiteral("MailBox.ini"), ini); }
    void writeOptions(const QByteArray& options) { data.write(QStringLiteral("Kestrin.ini"), "[Options]\n" + options); }
    static QByteArray scriptedMailbox(const QByteArray& name, const Server& server) {
        return "[" + name + "]\nPopServer=127.0.0.1\nPort=" + QByteArray::number(server.port()) +
               "\nLogin=user\nPassword=secret\n";
    }
    static QByteArray refusedMailbox(const QByteArray& name) {
        return "[" + name + "]\nPopServer=127.0.0.1\nPort=" + QByteArray::number(refusingPort()) +
               "\nLogin=user\nPassword=secret\n";
    }

    TempDataDir data;
    SettingsStore settings;
    LanguageCatalogue catalogue;
    ManualClock clock;
    ScriptedInternet internet;
    CheckState state;
    std::function<void()> processMessages;
    int mailboxTimeLimitMs = 60000;
};

TEST_F(CheckPassTest, IncompleteMailboxesAreSkippedWithoutALine) {
    writeMailboxes(
        "[No server]\nPort=110\nLogin=a\nPassword=b\n"
        "[No port]\nPopServer=127.0.0.1\nLogin=a\nPassword=b\n"
        "[Port 19]\nPopServer=127.0.0.1\nPort=19\nLogin=a\nPassword=b\n"
        "[Port 65536]\nPopServer=127.0.0.1\nPort=65536\nLogin=a\nPassword=b\n"
        "[No login]\nPopServer=127.0.0.1\nPort=110\nPassword=b\n"
        "[No password]\nPopServer=127.0.0.1\nPort=110\nLogin=a\n");
    const auto manual = run(CheckKind::Manual);
    ASSERT_TRUE(manual.has_value());  // a manual pass always asks for its balloon, empty here
    EXPECT_EQ(manual->text, "");
    EXPECT_FALSE(run(CheckKind::Scheduled).has_value());
    EXPECT_FALSE(state.busy);
}

TEST_F(CheckPassTest, FailedConnectionsGiveTheirLinesButOnlyAManualPassShowsThem) {
    writeMailboxes(refusedMailbox("Work") + refusedMailbox("Home"));
    const auto manual = run(CheckKind::Manual);
    ASSERT_TRUE(manual.has_value());
    EXPECT_EQ(manual->text, "Work: Connection error\rHome: Connection error");
    EXPECT_FALSE(state.busy);
    EXPECT_FALSE(run(CheckKind::Scheduled).has_value());  // nothing was counted
}

// The balloon sums every failure up as "Connection error"; the report keeps each reason for the tooltip.
TEST_F(CheckPassTest, TheReportKeepsEachMailboxsCountOrReason) {
    writeMailboxes(refusedMailbox("Work") + "[Skipped]\n");
    CheckPass pass(settings, catalogue, clock, internet);
    int started = 0;
    pass.started = [&] { ++started; };
    state = CheckState::atStartUp(settings, clock);
    pass.run(state, CheckKind::Manual);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(pass.lastReport().time, clock.current);
    ASSERT_EQ(pass.lastReport().mailboxes.size(), 1);
    EXPECT_EQ(pass.lastReport().mailboxes[0].name, "Work");
    EXPECT_EQ(pass.lastReport().mailboxes[0].failure, "Connection refused");

    // A pass that never reaches the servers (no network, none on this machine) keeps the last report.
    writeMailboxes("[Work]\nPopServer=pop.example.org\nPort=110\nLogin=user\nPassword=secret\n");
    internet.answer = false;
    clock.advanceSeconds(60);
    pass.run(state, CheckKind::Manual);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(pass.lastReport().mailboxes.size(), 1);
}

TEST_F(CheckPassTest, WithoutAConnectionThePassEndsSilentlyAfterSettingTheLastCheckTime) {
    writeMailboxes("[Work]\nPopServer=pop.example.org\nPort=110\nLogin=user\nPassword=secret\n");
    internet.answer = false;
    EXPECT_FALSE(run(CheckKind::Manual).has_value());
    EXPECT_EQ(state.lastCheckTime, clock.current);
}

// A server on this machine needs no network: without one, only such mailboxes are asked.
TEST_F(CheckPassTest, WithoutAConnectionLoopbackServersAreStillAsked) {
    const QByteArray port = QByteArray::number(refusingPort());
    writeMailboxes("[Away]\nPopServer=pop.example.org\nPort=110\nLogin=user\nPassword=secret\n"
                   "[Here]\nPopServer=127.0.0.2\nPort=" + port + "\nLogin=user\nPassword=secret\n"
                   "[Named]\nPopServer=localhost\nPort=" + port + "\nLogin=user\nPassword=secret\n"
                   "[IPv6]\nPopServer=[::1]\nPort=" + port + "\nLogin=user\nPassword=secret\n");
    internet.answer = false;
    const auto balloon = run(CheckKind::Manual);
    ASSERT_TRUE(balloon.has_value());
    EXPECT_EQ(balloon->text, "Here: Connection error\rNamed: Connection error\rIPv6: Connection error");
}

TEST_F(CheckPassTest, AClearedBusyFlagSkipsTheRemainingMailboxes) {
    writeMailboxes(refusedMailbox("First") + refusedMailbox("Second") + refusedMailbox("Third"));
    int mailboxesStarted = 0;
    bool busyDuringPass = false;
    // Quit arrives while the first mailbox is served: its pending messages run before the second.
    processMessages = [&] {
        if (++mailboxesStarted == 1) busyDuringPass = state.busy;
        if (mailboxesStarted == 2) state.busy = false;
    };
    const auto balloon = run(CheckKind::Manual);
    ASSERT_TRUE(balloon.has_value());
    EXPECT_TRUE(busyDuringPass);
    EXPECT_EQ(balloon->text, "First: Connection error");
    EXPECT_EQ(mailboxesStarted, 3);
}

// A count that is none adds no line and nothing to the total, so it cannot
// hide another mailbox's mail from a scheduled balloon; the largest counts
// add up without overflowing.
TEST_F(CheckPassTest, CountsAddUpAndAnInvalidOneHidesNoOtherMail) {
    const QList<Server::Step> quit{Server::reply("+OK\r\n")};
    Server invalid(loggedInWithStat("+OK -3 0\r\n"));
    Server valid(loggedInWithStat("+OK 3 120\r\n") + quit);
    writeMailboxes(scriptedMailbox("Odd", invalid) + scriptedMailbox("Work", valid));
    auto balloon = run(CheckKind::Scheduled);
    ASSERT_TRUE(balloon.has_value());
    EXPECT_EQ(balloon->text, "Work: 3 message(s)");

    Server huge(loggedInWithStat("+OK 2147483647 0\r\n") + quit);
    Server larger(loggedInWithStat("+OK 2147483647 0\r\n") + quit);
    writeMailboxes(scriptedMailbox("Huge", huge) + scriptedMailbox("Larger", larger));
    balloon = run(CheckKind::Scheduled);
    ASSERT_TRUE(balloon.has_value());
    EXPECT_EQ(balloon->text, "Huge: 2147483647 message(s)\rLarger: 2147483647 message(s)");
}

// Counting the new messages ends with the mailbox's error line, soon, when the
// server refuses command after command or keeps its session busy past the limit.
TEST_F(CheckPassTest, CountingNewMessagesEndsWhenTheServerWillNot) {
    writeOptions("NewMessages=1\n");
    const QByteArray header = "+OK\r\nDate: Sat, 14 Mar 2026 08:50:07 +0000\r\n.\r\n";
    const struct {
        const char* name;
        QByteArray stat;
        Server::Step then;
    } cases[] = {
        {"every header refused", "+OK 2147483647 0\r\n", Server::endlessly("-ERR no\r\n")},
        {"headers past the time limit", "+OK 1000000 0\r\n", Server::endlessly(header)},
    };
    mailboxTimeLimitMs = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server(loggedInWithStat(c.stat) + QList{c.then});
        writeMailboxes(scriptedMailbox("Work", server));
        QElapsedTimer elapsed;
        elapsed.start();
        const auto balloon = run(CheckKind::Manual);
        EXPECT_LT(elapsed.elapsed(), 10000);
        ASSERT_TRUE(balloon.has_value());
        EXPECT_EQ(balloon->text, "Work: Connection error");
    }
}

TEST_F(CheckPassTest, SoundPlaysOnlyAnExistingWaveFileWhenSoundIsOn) {
    writeMailboxes("[Skipped]\n");
    for (const char* name : {"ding.wav", "ding.WaV", "ding.mp3", "dingwav", "folder.wav"}) data.write(name, "RIFF");
    QDir(data.path()).mkdir(QStringLiteral("box.wav"));
    struct Case {
        QByteArray options;
        QString file;  // relative to the data folder; empty for none
        bool plays;
    };
    const Case cases[] = {
        {"PlaySound=1\n", "ding.wav", true},
        {"PlaySound=1\n", "ding.WaV", true},
        {"PlaySound=0\n", "ding.wav", false},
        {"", "ding.wav", false},  // sound is off by default
        {"PlaySound=1\n", "ding.mp3", false},
        {"PlaySound=1\n", "dingwav", false},
        {"PlaySound=1\n", "missing.wav", false},
        {"PlaySound=1\n", "box.wav", false},  // a folder, not a file
        {"PlaySound=1\n", "", false},
    };
    for (const Case& c : cases) {
        const QString file = c.file.isEmpty() ? QString() : data.file(c.file);
        writeOptions(c.options + "SoundFile=" + file.toUtf8() + "\n");
        const auto balloon = run(CheckKind::Manual);
        ASSERT_TRUE(balloon.has_value());
        EXPECT_EQ(balloon->soundFile, c.plays ? file : QString()) << c.options.constData() << c.file.toStdString();
    }
}

TEST(BalloonTextTest, KeepsTheFirst255CharactersWithoutSplittingACharacter) {
    const QString emoji = QStringLiteral("\U0001F4EC");  // two UTF-16 units
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QString(255, u'a'), QString(255, u'a')},
        {QString(300, u'a'), QString(255, u'a')},
        {QString(254, u'a') + emoji, QString(254, u'a')},
        {QString(253, u'a') + emoji + u'b', QString(253, u'a') + emoji},
    };
    for (const Case& c : cases) EXPECT_EQ(balloonShownText(c.text), c.shown) << c.text.size();
}

}  // namespace
