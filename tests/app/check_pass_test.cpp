#include "app/check_pass.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"

#include <QDir>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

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
        return pass.run(state, kind);
    }
    void writeMailboxes(const QByteArray& ini) { data.write(QStringLiteral("MailBox.ini"), ini); }
    void writeOptions(const QByteArray& options) { data.write(QStringLiteral("Kestrin.ini"), "[Options]\n" + options); }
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

    internet.answer = false;  // a pass that never reaches the servers keeps the last report
    clock.advanceSeconds(60);
    pass.run(state, CheckKind::Manual);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(pass.lastReport().mailboxes.size(), 1);
}

TEST_F(CheckPassTest, WithoutAConnectionThePassEndsSilentlyAfterSettingTheLastCheckTime) {
    writeMailboxes(refusedMailbox("Work"));
    internet.answer = false;
    EXPECT_FALSE(run(CheckKind::Manual).has_value());
    EXPECT_EQ(state.lastCheckTime, clock.current);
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
