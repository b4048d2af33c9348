// The reader's passes against a server that takes pipelined commands and one
// that does not: whatever the server does, the user sees the same rows, log
// lines, warnings and totals either way.
#include <gtest/gtest.h>

#include "mail/pop3_client.h"
#include "support/scripted_mailbox.h"
#include "reader/deleting_pass.h"
#include "reader/listing_pass.h"
#include "ui/reader_fixture.h"

namespace {

using Server = ScriptedPop3Server;

// What a pass showed, and what its server was sent.
struct Seen {
    QStringList rows;  // number, subject, size
    QStringList log;
    ListingTotals totals;
    int deleted = 0;
    QStringList commands;
};

class ReaderPipeliningTest : public ReaderFixture {
protected:
    // Runs `pass` against `mailbox` played with and without PIPELINING.
    std::pair<Seen, Seen> bothWays(ScriptedMailbox mailbox, const std::function<void(Seen&)>& pass) {
        Seen seen[2];
        for (const bool pipelining : {false, true}) {
            mailbox.pipelining = pipelining;
            Server server(mailbox.script());
            pointAt(server.port());
            log.clear();
            pass(seen[pipelining]);
            seen[pipelining].log = log;
            seen[pipelining].commands = server.receivedWhenDone();
        }
        return {seen[0], seen[1]};
    }

    Seen listing(Seen& seen) {
        ListingPass pass(context);
        pass.rowListed = [&](const ReaderRow& row) {
            seen.rows << QStringLiteral("%1 %2 %3").arg(row.number).arg(row.subject, row.size);
        };
        seen.totals = pass.run();
        return seen;
    }

    // Messages received `minutesAgo` before now.
    QList<QDateTime> datedMinutesAgo(const QList<int>& minutesAgo) const {
        QList<QDateTime> dates;
        for (const int minutes : minutesAgo) dates << now.addSecs(-60 * minutes);
        return dates;
    }

};

// Whether every command of `alone` was also sent pipelined, in the same order.
bool sentInOrder(const QStringList& alone, const QStringList& pipelined) {
    qsizetype at = 0;
    for (const QString& command : alone) {
        at = pipelined.indexOf(command, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

TEST_F(ReaderPipeliningTest, ListingShowsTheSameWithAndWithoutPipelining) {
    const struct {
        const char* name;
        QList<int> minutesAgo;
        QMap<QString, QByteArray> replies;
        bool newMessagesOnly = false;
        int rows;
    } cases[] = {
        {"every message listed", QList<int>(150, 5), {}, false, 150},
        {"a refused LIST inside the window", {5, 5, 5, 5}, {{"LIST 2", "-ERR no such message\r\n"}}, false, 3},
        {"a refused TOP inside the window", {5, 5, 5, 5}, {{"TOP 3 0", "-ERR busy\r\n"}}, false, 3},
        {"a count that is none", {5, 5, 5}, {{"LIST 2", "+OK 2 -7\r\n"}}, false, 2},
        {"the server drops in the middle of the window", QList<int>(40, 5), {{"TOP 20 0", ""}}, false, 19},
        {"the only-new rule stops at message 3", {5, 10, 90, 5, 5, 5}, {}, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.options().writeBool(OptionKeys::Section, OptionKeys::NewMessages, c.newMessagesOnly);
        const auto [alone, pipelined] =
            bothWays({false, datedMinutesAgo(c.minutesAgo), c.replies}, [&](Seen& seen) { listing(seen); });
        EXPECT_EQ(alone.rows.size(), c.rows);
        EXPECT_EQ(pipelined.rows, alone.rows);
        EXPECT_EQ(pipelined.log, alone.log);
        EXPECT_EQ(pipelined.totals.messages, alone.totals.messages);
        EXPECT_EQ(pipelined.totals.bytes, alone.totals.bytes);
        // Commands sent ahead of a stop are read and dropped before QUIT ends the session.
        EXPECT_TRUE(sentInOrder(alone.commands, pipelined.commands)) << pipelined.commands.join(", ").toStdString();
        EXPECT_EQ(pipelined.commands.last(), alone.commands.last());
    }
}

// The server answers nothing until the whole window has arrived: only a
// client that sends ahead gets its rows. USER and PASS travel together.
TEST_F(ReaderPipeliningTest, CommandsTravelAWindowAtATime) {
    ScriptedMailbox mailbox{true, datedMinutesAgo(QList<int>(3, 5)), {}};
    QByteArray windowReplies;
    for (const char* command : {"LIST 1", "TOP 1 0", "LIST 2", "TOP 2 0", "LIST 3", "TOP 3 0"})
        windowReplies += mailbox.answer(command);
    Server server({Server::send("+OK ready\r\n"), Server::reply(mailbox.answer("CAPA")),
                   Server::replyAfter(2, "+OK\r\n+OK\r\n"), Server::reply(mailbox.answer("STAT")),
                   Server::replyAfter(6, windowReplies), Server::reply("+OK\r\n")});
    pointAt(server.port());
    Seen seen;
    listing(seen);
    EXPECT_EQ(seen.rows, QStringList({"1 Message 1 0 KB", "2 Message 2 0 KB", "3 Message 3 0 KB"}));
    EXPECT_EQ(server.receivedWhenDone().last(), "QUIT");
}

TEST_F(ReaderPipeliningTest, DeletingDeletesTheSameWithAndWithoutPipelining) {
    QList<ReaderRow> rows;
    for (int n = 1; n <= 6; ++n)
        rows << ReaderRow{n, "Home", {}, {}, {}, {}, {}, QStringLiteral("<%1@example.org>").arg(n), 0, {}};
    rows[3].messageId = "<moved@example.org>";  // the message at 4 is no longer the one listed
    const QSet<qsizetype> checked{0, 2, 3, 4, 5};
    const struct {
        const char* name;
        QMap<QString, QByteArray> replies;
        int deleted;
    } cases[] = {
        {"every check passes but one", {}, 4},
        {"a refused check", {{"TOP 5 0", "-ERR locked\r\n"}}, 3},
        {"a refused DELE", {{"DELE 3", "-ERR locked\r\n"}}, 3},
        {"the server drops at a check", {{"TOP 5 0", ""}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [alone, pipelined] =
            bothWays({false, datedMinutesAgo(QList<int>(6, 5)), c.replies}, [&](Seen& seen) {
                seen.deleted = DeletingPass(context).run(rows, [&](qsizetype i) { return checked.contains(i); }).deletedCount;
            });
        EXPECT_EQ(alone.deleted, c.deleted);
        EXPECT_EQ(pipelined.deleted, alone.deleted);
        EXPECT_EQ(pipelined.log, alone.log);
        EXPECT_EQ(pipelined.commands, alone.commands);
    }
}

// Cancel pressed while a window is in flight: nothing more is sent, the
// session ends without QUIT, and the pass says what it says one command at a time.
TEST_F(ReaderPipeliningTest, CancelInTheMiddleOfAWindowEndsThePassAtOnce) {
    ScriptedMailbox mailbox{false, datedMinutesAgo(QList<int>(100, 5)), {}};
    const auto [alone, pipelined] = bothWays(mailbox, [&](Seen& seen) {
        ListingPass pass(context);
        pass.rowListed = [&](const ReaderRow& row) {
            seen.rows << QString::number(row.number);
            if (row.number == 10) {
                state.reading = false;
                pass.abandonConnection();
            }
        };
        seen.totals = pass.run();
    });
    EXPECT_EQ(alone.rows.size(), 10);
    EXPECT_EQ(pipelined.rows, alone.rows);
    EXPECT_EQ(pipelined.log, alone.log);
    EXPECT_FALSE(pipelined.commands.contains("QUIT"));
    // The login, the ten messages listed and at most one window sent ahead.
    EXPECT_LE(pipelined.commands.size(), 3 + 2 * 10 + Pop3Client::PipelineWindow);
}

}  // namespace
