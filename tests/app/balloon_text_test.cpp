/*
 * Tests for the tray balloon's text. balloonText gives one line per mailbox that has one, then up
 * to five unseen-message lines in mailbox order. summaryLine flattens a sender and subject into
 * one short line. balloonShownText keeps at most 255 UTF-16 units without splitting a surrogate
 * pair.
 */
#include "app/balloon_text.h"

#include <gtest/gtest.h>

namespace {

// One character stored as a surrogate pair, so a cut falling between its units would split it.
const QString Emoji = QStringLiteral("\U0001F4EC");  // two UTF-16 units

// Builds a check that reached its server and shows its count line; `newMessages` empty means the
// total is shown instead.
MailboxCheck counted(const QString& name, int messages, std::optional<int> newMessages,
                     QList<MessageSummary> unseen = {}) {
    MailboxCheck check;
    check.name = name;
    check.messages = messages;
    check.newMessages = newMessages;
    check.unseen = unseen;
    check.line = BalloonLine::Count;
    return check;
}

// A line per mailbox as the options count, then who sent the unseen mail:
// five messages at most over all mailboxes, in mailbox order.
TEST(BalloonTextTest, MailboxLinesThenUpToFiveUnseenMessages) {
    const MessageSummary anna{"Anna", "Lunch"};
    MailboxCheck failed;
    failed.name = "Home";
    failed.failure = "Connection refused";
    failed.line = BalloonLine::ConnectionError;
    // Leaving `line` unset makes this mailbox give no line at all, though it has a failure.
    MailboxCheck skipped;
    skipped.name = "Old";
    skipped.failure = "Password not specified";
    // Work has four unseen messages and Club two, so the five-message limit drops Club's second
    // one, Anna's.
    const QList<MailboxCheck> mailboxes{counted("Work", 9, 4, {anna, anna, anna, {"Bert", "Plans"}}), failed,
                                        skipped, counted("All", 7, std::nullopt),
                                        counted("Club", 3, 2, {{"Cleo", "Match"}, anna})};
    LanguageCatalogue catalogue;
    EXPECT_EQ(balloonText(mailboxes, catalogue),
              "Work: 4 message(s)\rHome: Connection error\rAll: 7 message(s)\rClub: 2 message(s)\r"
              "Anna: Lunch\rAnna: Lunch\rAnna: Lunch\rBert: Plans\rCleo: Match");
    EXPECT_EQ(balloonText({}, catalogue), "");
}

// A sender or subject is one line of the balloon, whatever its header
// holds, and short enough that five fit beside the mailboxes' lines.
TEST(BalloonTextTest, AnUnseenMessageIsOneShortLine) {
    struct Case {
        MessageSummary summary;
        QString line;
    };
    const Case cases[] = {
        {{"Anna Berg", "Lunch on Friday"}, "Anna Berg: Lunch on Friday"},
        {{"anna@example.org", ""}, "anna@example.org"},
        {{"", "Lunch"}, "Lunch"},
        {{"", ""}, ""},
        {{"Anna\r\nWork: 99 message(s)", "Hi\tthere\u2028again\x01"}, "Anna Work: 99 message(s): Hi there again"},
        {{"Anna", QString(60, u'x')}, "Anna: " + QString(41, u'x') + u'\u2026'},
        {{"Anna", QString(40, u'x') + Emoji + "tail"}, "Anna: " + QString(40, u'x') + u'\u2026'},
    };
    for (const Case& c : cases) EXPECT_EQ(summaryLine(c.summary), c.line) << c.summary.from.toStdString();
}

TEST(BalloonTextTest, KeepsTheFirst255CharactersWithoutSplittingACharacter) {
    struct Case {
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {QString(), QString()},
        {QString(255, u'a'), QString(255, u'a')},
        {QString(300, u'a'), QString(255, u'a')},
        {QString(254, u'a') + Emoji, QString(254, u'a')},
        {QString(253, u'a') + Emoji + u'b', QString(253, u'a') + Emoji},
    };
    for (const Case& c : cases) EXPECT_EQ(balloonShownText(c.text), c.shown) << c.text.size();
}

}  // namespace
