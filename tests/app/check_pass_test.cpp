#include "app/check_pass.h"
#include "support/scripted_mailbox.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

using Server = ScriptedPop3Server;

// Greeting, refused CAPA, USER and PASS accepted, then STAT answered with `stat`.
QList<Server::Step> loggedInWithStat(const QByteArray& stat) {
    return {Server::send("+OK ready\r\n"), Server::reply("-ERR no CAPA\r\n"), Server::reply("+OK\r\n"),
            Server::reply("+OK\r\n"), Server::reply(stat)};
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

// The balloon sums every failure up as "Connection error" and leaves out a
// mailbox it skipped; the report keeps each reason for the tooltip.
TEST_F(CheckPassTest, TheReportKeepsEachMailboxsCountOrReason) {
    writeMailboxes(refusedMailbox("Work") + "[Skipped]\nPopServer=127.0.0.1\nPort=110\nLogin=a\n");
    CheckPass pass(settings, catalogue, clock, internet);
    int started = 0;
    pass.started = [&] { ++started; };
    state = CheckState::atStartUp(settings, clock);
    EXPECT_EQ(pass.run(state, CheckKind::Manual)->text, "Work: Connection error");
    EXPECT_EQ(started, 1);
    EXPECT_EQ(pass.lastReport().time, clock.current);
    ASSERT_EQ(pass.lastReport().mailboxes.size(), 2);
    EXPECT_EQ(pass.lastReport().mailboxes[0].name, "Work");
    EXPECT_EQ(pass.lastReport().mailboxes[0].failure, "Connection refused");
    EXPECT_EQ(pass.lastReport().mailboxes[1].failure, "Password not specified");
    EXPECT_TRUE(pass.lastReport().anyFailed());

    // A pass that never reaches the servers (no network, none on this machine) keeps the last report.
    writeMailboxes("[Work]\nPopServer=pop.example.org\nPort=110\nLogin=user\nPassword=secret\n");
    internet.answer = false;
    clock.advanceSeconds(60);
    pass.run(state, CheckKind::Manual);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(pass.lastReport().mailboxes.size(), 2);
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

// Mailboxes are asked side by side, eight at a time: here the first eight
// all wait for their STAT at once. Quit (the busy flag cleared) then ends
// every session and starts no other; the report keeps the configured order.
TEST_F(CheckPassTest, MailboxesAreAskedSideBySideAndAClearedBusyFlagEndsThemAll) {
    std::vector<std::unique_ptr<Server>> servers;
    QByteArray mailboxes;
    for (int n = 1; n <= 10; ++n) {
        servers.push_back(std::make_unique<Server>(loggedInWithStat({}).mid(0, 4)));
        mailboxes += scriptedMailbox("Box" + QByteArray::number(n), *servers.back());
    }
    writeMailboxes(mailboxes);
    bool busyDuringPass = false;
    processMessages = [&] {
        busyDuringPass = busyDuringPass || state.busy;
        const bool allWaiting = std::all_of(servers.begin(), servers.begin() + CheckPass::MaxSideBySide,
                                            [](const auto& server) { return server->received().contains("STAT"); });
        if (allWaiting) state.busy = false;
    };
    state = CheckState::atStartUp(settings, clock);
    CheckPass pass(settings, catalogue, clock, internet);
    pass.processMessages = processMessages;
    pass.run(state, CheckKind::Manual);
    EXPECT_TRUE(busyDuringPass);
    QStringList names;
    for (const MailboxCheck& check : pass.lastReport().mailboxes) {
        names << check.name;
        EXPECT_FALSE(check.failure.isEmpty()) << check.name.toStdString();
    }
    EXPECT_EQ(names, QStringList({"Box1", "Box2", "Box3", "Box4", "Box5", "Box6", "Box7", "Box8"}));
    EXPECT_TRUE(servers[8]->received().isEmpty());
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

// The list of the previous check: messages "a" and "b" of the scripted mailbox "Work".
QByteArray seenList(const Server& server) {
    return "[Work]\nPopServer=127.0.0.1\nPort=" + QByteArray::number(server.port()) + "\nLogin=user\nId1=a\nId2=b\n";
}

// A reply to TOP n 0 with this date.
QByteArray headerDated(const QDateTime& date) {
    return "+OK\r\nDate: " + QLocale::c().toString(date.toUTC(), "ddd, dd MMM yyyy hh:mm:ss").toLatin1() +
           " +0000\r\n.\r\n";
}

// Unseen mail: what the last list lacks counts, its senders and subjects
// follow the mailbox's line (the newest five), and the list becomes what
// the mailbox holds now. The command line's check counts the same and
// leaves the list alone.
TEST_F(CheckPassTest, UnseenMailIsWhatTheLastListLacks) {
    writeOptions("NewMessages=2\n");
    for (const bool remembers : {false, true}) {
        SCOPED_TRACE(remembers ? "tray" : "command line");
        QList<Server::Step> script = loggedInWithStat("+OK 8 900\r\n");
        script << Server::reply("+OK\r\n1 a\r\n2 c\r\n3 d\r\n4 e\r\n5 f\r\n6 g\r\n7 b\r\n8 h\r\n.\r\n");
        for (const char* from : {"Dora", "Emil", "Fay", "Gus"})
            script << Server::reply("+OK\r\nFrom: " + QByteArray(from) + " <x@example.org>\r\nSubject: Hi\r\n.\r\n");
        script << Server::reply("-ERR gone\r\n") << Server::reply("+OK\r\n");
        Server server(script);
        writeMailboxes(scriptedMailbox("Work", server));
        data.write("Seen.ini", seenList(server));
        CheckPass pass(settings, catalogue, clock, internet);
        pass.remembersSeen = remembers;
        state = CheckState::atStartUp(settings, clock);
        state.lastCheckTime = clock.current.addSecs(-3600);
        const auto balloon = pass.run(state, CheckKind::Scheduled);
        ASSERT_TRUE(balloon.has_value());
        EXPECT_EQ(balloon->text, "Work: 6 message(s)\rDora: Hi\rEmil: Hi\rFay: Hi\rGus: Hi");
        EXPECT_EQ(server.receivedWhenDone().mid(3),
                  QStringList({"STAT", "UIDL", "TOP 3 0", "TOP 4 0", "TOP 5 0", "TOP 6 0", "TOP 8 0", "QUIT"}));
        const MailboxCheck& work = pass.lastReport().mailboxes.value(0);
        EXPECT_EQ(work.messages, 8);
        EXPECT_EQ(work.newMessages, 6);
        const QByteArray now = "[Work]\nPopServer=127.0.0.1\nPort=" + QByteArray::number(server.port()) +
                               "\nLogin=user\nId1=a\nId2=c\nId3=d\nId4=e\nId5=f\nId6=g\nId7=b\nId8=h\n";
        EXPECT_EQ(data.read("Seen.ini"), remembers ? now : seenList(server));
    }
}

// A session cut short while the unseen messages are looked at marks none of
// them seen: the next check announces them again.
TEST_F(CheckPassTest, AnUnseenCheckCutShortKeepsTheOldList) {
    writeOptions("NewMessages=2\n");
    Server server(loggedInWithStat("+OK 3 900\r\n") +
                  QList{Server::reply("+OK\r\n1 a\r\n2 b\r\n3 c\r\n.\r\n"), Server::close()});
    writeMailboxes(scriptedMailbox("Work", server));
    data.write("Seen.ini", seenList(server));
    EXPECT_EQ(run(CheckKind::Manual)->text, "Work: Connection error");
    EXPECT_EQ(data.read("Seen.ini"), seenList(server));
}

// Without a list of its own (the first check so, another server or login)
// everything present is the baseline: nothing is announced.
TEST_F(CheckPassTest, TheFirstUnseenCheckAnnouncesNothing) {
    writeOptions("NewMessages=2\n");
    Server server(loggedInWithStat("+OK 2 900\r\n") + QList{Server::reply("+OK\r\n1 a\r\n2 z\r\n.\r\n"),
                                                             Server::reply("+OK\r\n")});
    writeMailboxes(scriptedMailbox("Work", server));
    data.write("Seen.ini", seenList(server).replace("Login=user", "Login=other"));
    EXPECT_FALSE(run(CheckKind::Scheduled).has_value());
    EXPECT_EQ(server.receivedWhenDone().mid(3), QStringList({"STAT", "UIDL", "QUIT"}));
    EXPECT_TRUE(data.read("Seen.ini").endsWith("Login=user\nId1=a\nId2=z\n"));
}

// A server without UIDL, or whose listing cannot tell the messages apart,
// has its mail of the last hour counted, and the tooltip says so.
TEST_F(CheckPassTest, WithoutUsableUniqueIdsTheLastHourCounts) {
    writeOptions("NewMessages=2\n");
    for (const QByteArray& uidl : {QByteArray("-ERR unknown command\r\n"), QByteArray("+OK\r\n1 a\r\n2 a\r\n.\r\n")}) {
        SCOPED_TRACE(uidl.constData());
        Server server(loggedInWithStat("+OK 2 900\r\n") +
                      QList{Server::reply(uidl), Server::reply(headerDated(clock.current.addSecs(-61 * 60))),
                            Server::reply(headerDated(clock.current.addSecs(-60))), Server::reply("+OK\r\n")});
        writeMailboxes(scriptedMailbox("Work", server));
        CheckPass pass(settings, catalogue, clock, internet);
        state = CheckState::atStartUp(settings, clock);
        EXPECT_EQ(pass.run(state, CheckKind::Manual)->text, "Work: 1 message(s)");
        EXPECT_EQ(pass.lastReport().mailboxes.value(0).note,
                  "No UIDL on this server: mail of the last hour is counted");
        EXPECT_EQ(server.receivedWhenDone().mid(3), QStringList({"STAT", "UIDL", "TOP 1 0", "TOP 2 0", "QUIT"}));
        EXPECT_FALSE(QFile::exists(data.file("Seen.ini")));
    }
}

// Lists are kept only while unseen mail is counted, and only for mailboxes
// that still exist: a list left from long ago would announce stale mail.
TEST_F(CheckPassTest, ListsAreForgottenWhenNoLongerCounted) {
    writeMailboxes(refusedMailbox("Work"));
    data.write("Seen.ini", "[Work]\nId1=a\n[Gone]\nId1=b\n");
    writeOptions("NewMessages=2\n");
    run(CheckKind::Manual);
    EXPECT_EQ(data.read("Seen.ini"), "[Work]\nId1=a\n") << "a failed check keeps its list";
    writeOptions("NewMessages=1\n");
    run(CheckKind::Manual);
    EXPECT_EQ(data.read("Seen.ini"), "");
}

// The headers of the new-messages count travel pipelined when the server
// takes it: the count, a refused header among them, is the same.
TEST_F(CheckPassTest, NewMessagesCountTheSameWithAndWithoutPipelining) {
    writeOptions("NewMessages=1\n");
    ScriptedMailbox mailbox;
    for (const int minutes : {5, 90, 30, 59, 61, 2}) mailbox.dates << clock.current.addSecs(-60 * minutes);
    mailbox.replies["TOP 4 0"] = "-ERR busy\r\n";
    for (const bool pipelining : {false, true}) {
        SCOPED_TRACE(pipelining ? "pipelined" : "one at a time");
        mailbox.pipelining = pipelining;
        Server server(mailbox.script());
        writeMailboxes(scriptedMailbox("Home", server));
        const auto balloon = run(CheckKind::Manual);
        ASSERT_TRUE(balloon.has_value());
        EXPECT_EQ(balloon->text, "Home: 3 message(s)");
        EXPECT_EQ(server.receivedWhenDone().mid(3), QStringList({"STAT", "TOP 1 0", "TOP 2 0", "TOP 3 0", "TOP 4 0",
                                                                 "TOP 5 0", "TOP 6 0", "QUIT"}));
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

}  // namespace
