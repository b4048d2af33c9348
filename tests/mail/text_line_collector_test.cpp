/*
 * Feeds raw bytes to TextLineCollector in pieces through write(), where they are decoded by a
 * CharsetConverter, split into lines and charged against a TextBudget, and finish() returns the
 * lines. The collect helper cuts the input at a fixed length, so each case is checked with cuts
 * falling inside a CR LF pair and inside a multi-byte character.
 */
#include "mail/text_line_collector.h"

#include <gtest/gtest.h>

namespace {

// The bytes written in pieces of `pieceLength`, then the lines.
QStringList collect(const QByteArray& bytes, qsizetype pieceLength, TextBudget& budget,
                    const CharsetConverter& converter = resolveTextCharset("utf-8")) {
    TextLineCollector collector(converter, budget);
    // The last piece may be shorter, because mid() stops at the end of the bytes.
    for (qsizetype at = 0; at < bytes.size(); at += pieceLength) collector.write(bytes.mid(at, pieceLength));
    return collector.finish();
}

TEST(TextLineCollector, BreaksEndLinesWhereverThePiecesAreCut) {
    struct Case {
        QByteArray bytes;
        QStringList expected;
    } cases[] = {
        {"one\r\ntwo", {"one", "two"}},
        {"one\r\n", {"one"}},
        {"one\r\n\r\n", {"one", ""}},
        {"a\rb\nc\r\r\nd", {"a", "b", "c", "", "d"}},
        {"", {}},
        {"before\0after\nmore", {"before"}},
        {"\0", {}},
        {"caf\xC3\xA9\r\n\xE2\x82\xAC", {"café", "€"}},
    };
    // CR, LF and CR LF each end a line, so "c\r\r\n" gives "c" and then "". A trailing break adds
    // no empty line, and a NUL ends the text, dropping everything after it.
    for (const Case& c : cases) {
        // Pieces of 1 and 2 bytes split "\r\n" and the UTF-8 sequences, while 100 passes every
        // case whole.
        for (const qsizetype pieceLength : {1, 2, 3, 100}) {
            TextBudget budget(1000);
            EXPECT_EQ(collect(c.bytes, pieceLength, budget), c.expected) << c.bytes.toStdString() << " / " << pieceLength;
            // A budget of 1000 is far above any case here, so it must never be cut.
            EXPECT_FALSE(budget.cut());
        }
    }
}

TEST(TextLineCollector, LinesInTheTextDomainForTwoByteCharsets) {
    TextBudget budget(1000);
    // In UTF-16BE "\r" is the two bytes 0 and 13, so breaks are found after decoding. One-byte
    // pieces split every code unit.
    const QByteArray utf16("\0a\0\r\0\n\0b", 8);
    EXPECT_EQ(collect(utf16, 1, budget, resolveTextCharset("UTF-16BE")), QStringList({"a", "b"}));
}

// A line counts its characters and its break; what does not fit is dropped and the text is cut.
TEST(TextLineCollector, TheBudgetCutsTheText) {
    struct Case {
        QByteArray bytes;
        qsizetype budget;
        QStringList expected;
        bool cut;
    } cases[] = {
        {"abc\ndef\n", 8, {"abc", "def"}, false},
        {"abc\ndef\n", 7, {"abc"}, true},
        {"abc\ndef", 7, {"abc"}, true},
        {"\n\n\n\n", 3, {"", "", ""}, true},
        {QByteArray(100, 'x'), 10, {}, true},
    };
    // "abc\ndef\n" costs 3+1+3+1 = 8, so it fits in 8. With 7 the line "def" is dropped whole,
    // even when it has no break, because it is charged 3+1 as well. "\n\n\n\n" at 3 keeps three
    // empty lines, and the single 100-character line never fits.
    for (const Case& c : cases) {
        TextBudget budget(c.budget);
        EXPECT_EQ(collect(c.bytes, 2, budget), c.expected) << c.bytes.toStdString() << " / " << c.budget;
        EXPECT_EQ(budget.cut(), c.cut) << c.bytes.toStdString() << " / " << c.budget;
    }
}

}  // namespace
