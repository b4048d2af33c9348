/*
 * Checks how Pop3Reply reads POP3 status lines. setReply splits each line into a status token, its
 * text and, for some -ERR replies, a bracketed response code. endsReply decides whether a line
 * closes a multi-line reply, and formattedText joins the text back with CRLF. A seeded random
 * round then feeds it arbitrary lines.
 */
#include "mail/pop3_reply.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// One case: the raw lines given to setReply, then the expected status, text per line and response
// code.
struct ReplyCase {
    QStringList lines;
    QString code;
    QStringList text;
    QString responseCode;
};

TEST(Pop3ReplyTest, StatusTextAndResponseCode) {
    // The token is matched without regard to case ("+ok" gives "+OK"). "+OKx" is no token and
    // reads as "-ERR", and an unknown first token gives an empty status. Only [AUTH] and
    // [sys/temp-x] after -ERR become the response code; [OTHER], or [AUTH] after +OK, stays in the
    // text.
    const ReplyCase cases[] = {
        {{"+OK 2 320"}, "+OK", {"2 320"}, ""},
        {{"+ok ready"}, "+OK", {"ready"}, ""},
        {{"+OK"}, "+OK", {""}, ""},
        {{"+"}, "+", {""}, ""},
        {{"-ERR busy"}, "-ERR", {"busy"}, ""},
        {{"+OKx ready"}, "-ERR", {"ready"}, ""},
        {{"+OK-first", "+OK second"}, "+OK", {"first", "second"}, ""},
        {{"junk-first", "+OK second"}, "", {"first", "second"}, ""},
        {{"-ERR [AUTH] bad login"}, "-ERR", {"bad login"}, "[AUTH]"},
        {{"-ERR [sys/temp-x] later"}, "-ERR", {"later"}, "[sys/temp-x]"},
        {{"-ERR [OTHER] kept"}, "-ERR", {"[OTHER] kept"}, ""},
        {{"-ERR  leading space"}, "-ERR", {"leading space"}, ""},
        {{"+OK [AUTH] kept"}, "+OK", {"[AUTH] kept"}, ""},
    };
    for (const ReplyCase& c : cases) {
        // Names the failing case's lines in the gtest output, since all cases share one test.
        SCOPED_TRACE(c.lines.join(" | ").toStdString());
        Pop3Reply reply;
        reply.setReply(c.lines);
        EXPECT_EQ(reply.status, c.code);
        EXPECT_EQ(reply.text, c.text);
        EXPECT_EQ(reply.responseCode, c.responseCode);
    }
}

TEST(Pop3ReplyTest, HyphenRightAfterTheTokenContinuesTheReply) {
    // Only a hyphen straight after the token continues the reply. "+OK a-b" and "-ERR no-hyphen"
    // end it, as do a bare "-" and a line with no token.
    const std::pair<QString, bool> cases[] = {
        {"+OK ready", true},   {"+OK-more", false}, {"-ERR-more", false}, {"-ERR no-hyphen", true},
        {"+OK", true},         {"word", true},      {"+OK a-b", true},    {"-", true},
    };
    for (const auto& [line, ends] : cases) EXPECT_EQ(Pop3Reply::endsReply(line), ends) << line.toStdString();
}

TEST(Pop3ReplyTest, FormattedTextEndsEveryLineWithCrLf) {
    Pop3Reply reply;
    reply.setReply({"-ERR [AUTH] Invalid login"});
    EXPECT_EQ(reply.formattedText(), "Invalid login\r\n");
}

// Any text is a reply: lines built from the characters the parser looks at
// never break it, and the text keeps one line per status line.
TEST(Pop3ReplyTest, AnyLinesParse) {
    const QString alphabet = QStringLiteral("+-OKokER[]/ x");
    // A fixed seed keeps every run's 3000 rounds the same, so a failure can be replayed.
    QRandomGenerator random(1);
    for (int round = 0; round < 3000; ++round) {
        QStringList lines;
        for (int count = 1 + random.bounded(3); count > 0; --count) {
            QString line;
            for (int length = random.bounded(9); length > 0; --length) line += alphabet[random.bounded(alphabet.size())];
            lines.append(line);
            // The result is dropped; the call only has to return on every generated line.
            Pop3Reply::endsReply(line);
        }
        Pop3Reply reply;
        reply.setReply(lines);
        EXPECT_EQ(reply.text.size(), lines.size());
    }
}

}  // namespace
