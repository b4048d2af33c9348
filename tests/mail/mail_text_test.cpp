/*
 * Pins down the header text helpers. decodeMailText decodes the encoded words that header decoding
 * left behind and then trims the result. splitEncodedWords cuts text into pieces that join back
 * into the input. decodeEncodedWord decodes only B and Q words. The Base64 and quoted-printable
 * payload decoders are lenient and never fail, and convertKoi8Text maps single characters through
 * its table. Each table-driven loop streams its input on failure, so a broken case names itself.
 */
#include "mail/mail_text.h"

#include <gtest/gtest.h>

namespace {

// Some cases rest on less obvious rules. A B payload turns each byte into one character, so the
// UTF-8 bytes of w6k= come back as two Latin-1 characters. A Q "_" stays an underscore. Malformed
// or unknown-encoding words stay literal. A koi8-r word, or plain text naming koi8 before high
// characters, goes through the koi8 table. Control characters below the space are trimmed with the
// blanks.
TEST(decodeMailText, DecodesWhatHeaderDecodingLeftAndTrims) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"  Hello  ", u"Hello"},
        {u"=?utf-8?B?SGVsbG8=?=", u"Hello"},
        {u"Re: =?x?B?QQ==?= =?x?B?Qg==?=", u"Re: A B"},
        {u"=?iso-8859-1?Q?Caf=E9?=", u"Caf\u00E9"},
        {u"=?utf-8?Q?a_b?=", u"a_b"},
        {u"=?utf-8?Q?a b?=", u"a b"},
        {u"=?utf-8?B?w6k=?=", u"\u00C3\u00A9"},
        {u"=?x?X?abc?=", u"=?x?X?abc?="},
        {u"=?x?B?abc", u"=?x?B?abc"},
        {u"=?", u"=?"},
        {u"a =? b ?= c", u"a =? b ?= c"},
        {u"=?koi8-r?B?8NLJ18XU?=", u"\u00CF\u00F0\u00E8\u00E2\u00E5\u00F2"},
        {u"Re: =?koi8-r?B?8NLJ18XU?=", u"Re: \u00CF\u00F0\u00E8\u00E2\u00E5\u00F2"},
        {u"About koi8 tables", u"About koi8 tables"},
        {u"koi8 \u00F0\u04C1\u0430", u"koi8 \u00CF\u00E0\u0430"},
        {u"\u00F0\u0430 without the name", u"\u00F0\u0430 without the name"},
        {u"   ", u""},
        {u"", u""},
        {u"\x01\x1F text \x20", u"text"},
    };
    // The streamed input labels the failing case, since all cases share one EXPECT line.
    for (const Case& c : cases)
        EXPECT_EQ(decodeMailText(QString::fromUtf16(c.text)), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.text).toStdString();
}

// An opening "=?" that no word follows is split into "=" and the rest, as in "x=?a?B?QQ". A run of
// openings that closes later stays one piece.
TEST(splitEncodedWords, PiecesAddUpToTheText) {
    struct Case {
        const char* text;
        QStringList expected;
    } cases[] = {
        {"plain", {"plain"}},
        {"Re: =?a?B?QQ==?= =?a?Q?b?=!", {"Re: ", "=?a?B?QQ==?=", " ", "=?a?Q?b?=", "!"}},
        {"x=?a?B?QQ", {"x", "=", "?a?B?QQ"}},
        {"=?", {"=", "?"}},
        {"=?=?a?q?b?=", {"=?=?a?q?b?="}},
        {"=?a?=b", {"=?a?=", "b"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(splitEncodedWords(c.text), c.expected) << c.text;
        // Joining the pieces must give back the text exactly, so no character is dropped or
        // doubled at a split.
        EXPECT_EQ(splitEncodedWords(c.text).join(""), c.text);
    }
}

// The encoding letter is case-insensitive and only its first character counts, so "Bx" decodes as
// B. Any text before "=?" means the input is not a word.
TEST(decodeEncodedWord, OnlyBAndQSegmentsAreDecoded) {
    EXPECT_EQ(decodeEncodedWord("=?any?b?SGk=?="), "Hi");
    EXPECT_EQ(decodeEncodedWord("=?any?q?H=69?="), "Hi");
    EXPECT_EQ(decodeEncodedWord("=?any?Bx?SGk=?="), "Hi");
    EXPECT_EQ(decodeEncodedWord("=?any?X?SGk=?="), "=?any?X?SGk=?=");
    EXPECT_EQ(decodeEncodedWord("x=?any?B?SGk=?="), "x=?any?B?SGk=?=");
    EXPECT_EQ(decodeEncodedWord("=?any?"), "=?any?");
    EXPECT_EQ(decodeEncodedWord("=?"), "=?");
}

// Only whole four-character groups decode. "SGVsbG" keeps "Hel" and drops the two-character tail,
// and a lone "S" gives an empty string.
TEST(decodeBase64Text, WholeGroupsWithPaddingDropped) {
    struct Case {
        const char* payload;
        QString expected;
    } cases[] = {
        {"SGVsbG8=", "Hello"}, {"SGVsbA==", "Hell"}, {"SGVs", "Hel"}, {"SGVsbG", "Hel"},
        {"", ""},              {"S", ""},            {"8NLJ", "\u00F0\u00D2\u00C9"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeBase64Text(c.payload), c.expected) << c.payload;
    // Characters outside the alphabet decode to something of the right length, never fail.
    EXPECT_EQ(decodeBase64Text("S*V=bG8=").size(), 5);
}

// "=" with one hex digit still yields a byte. "=" with a non-hex character disappears. A soft
// break swallows "=" with its CR LF or LF, and trailing blanks are trimmed.
TEST(decodeQuotedPrintableText, HexBytesSoftBreaksAndStrayEquals) {
    struct Case {
        const char* payload;
        QString expected;
    } cases[] = {
        {"Caf=E9", "Caf\u00E9"},
        {"caf=c3=a9", "caf\u00C3\u00A9"},
        {"a_b", "a_b"},
        {"=4x", "\x04x"},
        {"=4", "\x04"},
        {"a=\r\nb", "ab"},
        {"a=\n\nb", "ab"},
        {"a=\r\n\r\nb", "a\r\nb"},
        {"a=zb", "azb"},
        {"a=", "a"},
        {"end \t ", "end"},
        {"==41", "A"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeQuotedPrintableText(c.payload), c.expected) << c.payload;
}

TEST(convertKoi8Text, MapsHighCodesThroughTheTable) {
    struct Case {
        char16_t from;
        char16_t to;
    } cases[] = {
        {0x7F, 0x7F}, {0x80, 0x80}, {0x9A, 0xDA}, {0x9C, 0xB0}, {0x9E, 0xB7}, {0xA3, 0xB8}, {0xA4, 0xBA},
        {0xA7, 0xBF}, {0xB0, 0x9C}, {0xB3, 0xA8}, {0xB4, 0xAA}, {0xB7, 0xAF}, {0xBF, 0xB9}, {0xC0, 0xFE},
        {0xC1, 0xE0}, {0xE1, 0xC0}, {0xF1, 0xDF}, {0xFF, 0xDA}, {0x04F0, 0xCF},
    };
    // Each case maps one character. The last one shows that a code above 0xFF also maps into
    // Latin-1.
    for (const Case& c : cases) EXPECT_EQ(convertKoi8Text(QString(QChar(c.from))), QString(QChar(c.to))) << int(c.from);
    // Counts how many codes from 0x80 to 0xFF the table changes, so any added or removed table
    // entry moves the total.
    int changed = 0;
    for (int code = 0x80; code <= 0xFF; ++code) changed += convertKoi8Text(QString(QChar(code)))[0].unicode() != code;
    EXPECT_EQ(changed, 75);
}

}  // namespace

namespace {

// Three hundred thousand characters of unclosed openings must split and decode back to themselves.
// A scan that restarted at every opening would take far too long here.
TEST(splitEncodedWords, ManyOpeningsWithoutAClosingSplitInOnePass) {
    const QString text = QString("=?a").repeated(100000);
    EXPECT_EQ(splitEncodedWords(text).join(""), text);
    EXPECT_EQ(decodeMailText(text), text);
}

}  // namespace
