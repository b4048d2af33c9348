// Protocol corner cases of the reader's passes that a real server will not
// produce, each against a scripted server that records what the client sent.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

#include "mail/network_wait_hook.h"
#include "support/scripted_pop3_server.h"
#include "ui/reader_fixture.h"
#include "reader/listing_pass.h"
#include "reader/reading_pass.h"

namespace {

using Server = ScriptedPop3Server;

const Server::Step kOk = Server::reply("+OK\r\n");
// Greeting, refused CAPA, USER and PASS accepted.
const QList<Server::Step> kLogin{Server::send("+OK ready\r\n"), Server::reply("-ERR no CAPA\r\n"), kOk, kOk};
const QStringList kLoginCommands{"CAPA", "USER anna", "PASS secret"};

using ReaderProtocolTest = ReaderFixture;

// Counting unseen mail is the check's business: the reader then lists every message.
TEST_F(ReaderProtocolTest, OnlyNewRuleStopsTheMailboxAtTheFirstMessageMoreThanAnHourAway) {
    const struct {
        const char* name;
        QList<int> minutesAgo;  // per message; negative: in the future
        int sent;               // messages that get LIST and TOP
        QList<int> listed;
        int newMessages = OptionKeys::NewMessagesLastHour;
    } cases[] = {
        {"five messages, the third two hours old", {10, 20, 120, 5, 1}, 3, {1, 2}},
        {"the first older than an hour", {61, 1, 2}, 1, {}},
        {"the first 61 minutes ahead", {-61, 1}, 1, {}},
        {"exactly 60 minutes is still new", {60, -60, 61}, 3, {1, 2}},
        {"unseen mail counted", {61, 1, 2}, 3, {1, 2, 3}, OptionKeys::NewMessagesUnseen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.options().writeInteger(OptionKeys::Section, OptionKeys::NewMessages, c.newMessages);
        QList<Server::Step> script =
            kLogin + QList{Server::reply("+OK " + QByteArray::number(c.minutesAgo.size()) + " 9\r\n")};
        QStringList expectedCommands = kLoginCommands + QStringList{"STAT"};
        for (int n = 1; n <= c.sent; ++n) {
            const QDateTime date = now.addSecs(-60 * c.minutesAgo[n - 1]);
            script << Server::reply("+OK " + QByteArray::number(n) + " 1536\r\n")
                   << Server::reply(
                          "+OK\r\nDate: " + QLocale::c().toString(date, "ddd, dd MMM yyyy HH:mm:ss").toLatin1() +
                          " +0000\r\nMessage-ID: <" + QByteArray::number(n) + ">\r\n.\r\n");
            expectedCommands << QStringLiteral("LIST %1").arg(n) << QStringLiteral("TOP %1 0").arg(n);
        }
        script << kOk;
        expectedCommands << "QUIT";
        Server server(script);
        pointAt(server.port());
        ListingPass pass(context);
        QList<int> listed;
        pass.rowListed = [&](const ReaderRow& row) { listed << row.number; };
        const ListingTotals totals = pass.run();

        EXPECT_EQ(server.receivedWhenDone(), expectedCommands);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(totals.messages, c.minutesAgo.size());  // the totals count what STAT reported
        EXPECT_EQ(totals.bytes, 1536 * c.sent);
    }
}

TEST_F(ReaderProtocolTest, RefusedStatClosesTheSessionBeforeTheNextMailbox) {
    Server server(kLogin + QList{Server::reply("-ERR mailbox locked\r\n"), kOk});
    pointAt(server.port());
    ListingPass(context).run();
    EXPECT_EQ(server.receivedWhenDone(), kLoginCommands + QStringList({"STAT", "QUIT"}));
    EXPECT_EQ(log,
              QStringList({"09:00:00 Home: Connected", "Warning: mailbox locked (Home)", "09:00:00 Home: Disconnected"}));
}

// A count that is none (here negative) is reported like a refused reply: the
// session ends with QUIT and nothing is added to the totals.
TEST_F(ReaderProtocolTest, InvalidStatCountIsReportedAndTheSessionEndsWithQuit) {
    Server server(kLogin + QList{Server::reply("+OK -3 100\r\n"), kOk});
    pointAt(server.port());
    const ListingTotals totals = ListingPass(context).run();
    EXPECT_EQ(server.receivedWhenDone(), kLoginCommands + QStringList({"STAT", "QUIT"}));
    EXPECT_EQ(log, QStringList({"09:00:00 Home: Connected", "Warning: Invalid reply: '-3' is not a valid integer value (Home)",
                                "09:00:00 Home: Disconnected"}));
    EXPECT_EQ(totals.messages, 0);
    EXPECT_EQ(state.mode, ReaderMode::Idle);
}

// A huge mailbox whose server refuses every LIST costs 20 commands, not one per message.
TEST_F(ReaderProtocolTest, TwentyRefusalsInARowEndTheMailboxWithAWarning) {
    Server server(kLogin + QList{Server::reply("+OK 2147483647 0\r\n"), Server::endlessly("-ERR no\r\n")});
    pointAt(server.port());
    const ListingTotals totals = ListingPass(context).run();
    QStringList expectedCommands = kLoginCommands + QStringList{"STAT"};
    QStringList expectedLog{"09:00:00 Home: Connected", "09:00:00 Home: Check for new messages"};
    for (int n = 1; n <= 20; ++n) {
        expectedCommands << QStringLiteral("LIST %1").arg(n);
        expectedLog << (n < 20 ? "Warning: no (Home)" : "Warning: The server refused 20 commands in a row (Home)");
    }
    EXPECT_EQ(server.receivedWhenDone(), expectedCommands + QStringList{"QUIT"});
    EXPECT_EQ(log, expectedLog + QStringList{"09:00:00 Home: Disconnected"});
    EXPECT_EQ(totals.messages, 2147483647);
}

TEST_F(ReaderProtocolTest, RefusedRetrIsReportedAndShowsNothing) {
    Server server(kLogin + QList{Server::reply("-ERR no such message\r\n"), kOk});
    pointAt(server.port());
    const ReadingResult read = ReadingPass(context).run(ReaderRow{7, "Home", {}, {}, {}, {}, {}, "<7@x>", 0, {}});
    EXPECT_EQ(server.receivedWhenDone(), kLoginCommands + QStringList({"RETR 7", "QUIT"}));
    EXPECT_EQ(log, QStringList({"Warning: no such message (Home)"}));
    EXPECT_TRUE(read.caption.isEmpty());
    EXPECT_TRUE(read.lines.isEmpty());
}

// Cancel pressed while the client waits for a slow server: the waiting step
// fails at once and the session ends without QUIT.
TEST_F(ReaderProtocolTest, CancelWhileWaitingEndsTheSessionAtOnce) {
    const NetworkWaitHook waitHook([] { QCoreApplication::processEvents(); });
    Server server(kLogin + QList{Server::Step{1, 2500, "+OK 1 9\r\n", false, false, {}}});
    pointAt(server.port());
    ListingPass pass(context);
    QTimer::singleShot(300, [&] {
        state.reading = false;
        pass.abandonConnection();
    });
    QElapsedTimer elapsed;
    elapsed.start();
    pass.run();
    EXPECT_LT(elapsed.elapsed(), 1500);
    EXPECT_EQ(server.receivedWhenDone(), kLoginCommands + QStringList({"STAT"}));
    EXPECT_EQ(log, QStringList({"09:00:00 Home: Connected", "Warning: Connection Closed Gracefully (Home)",
                                "09:00:00 Home: Disconnected"}));
    EXPECT_EQ(state.mode, ReaderMode::Idle);
}

}  // namespace
