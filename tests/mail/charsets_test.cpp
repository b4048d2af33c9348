/*
 * Checks how charset names and Windows code pages map to converters, and how those converters turn
 * bytes into text. The charset table is walked one distinct code page at a time. described()
 * labels each page's converter, and the whole listing is compared as one string against
 * ServedCodePages, so any change in which backend serves a page shows up as a text difference.
 * Name lookup, whole-buffer conversion through resolveCharset and resolveTextCharset, and
 * piecewise decoding through CharsetDecoder are each checked against case tables.
 * resolveTextCharset differs from resolveCharset where no usable charset is named: it then picks
 * UTF-8 or windows-1252 line by line.
 */
#include "mail/charset_decoder.h"
#include "mail/charsets.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// Gives one label per converter kind. The ICU and iconv kinds also carry the name the backend
// opened, as in "icu windows-1251", so the listing shows which converter really serves a page and
// not just its kind.
QString described(const CharsetConverter& converter) {
    switch (converter.kind()) {
    case CharsetConverter::Kind::Latin1: return "latin1";
    case CharsetConverter::Kind::Ascii: return "ascii";
    case CharsetConverter::Kind::Utf8: return "utf8";
    case CharsetConverter::Kind::Icu: return "icu " + QString::fromLatin1(converter.name());
    case CharsetConverter::Kind::Iconv: return "iconv " + QString::fromLatin1(converter.name());
    case CharsetConverter::Kind::Undeclared: return "undeclared";
    }
    // Reached only if kind() returns a value outside the listed enumerators. The switch has no
    // default, so a compiler may warn when a new kind is added without a label here.
    return {};
}

// Every code page of the charset table and what converts it here; "latin1"
// marks the ones no converter serves, which read as ISO-8859-1.
constexpr const char* ServedCodePages = R"(37 icu ibm-37
437 icu windows-437
500 icu ibm-500
708 icu ASMO-708
720 icu windows-720
737 icu windows-737
775 icu windows-775
850 icu windows-850
852 icu windows-852
855 icu windows-855
857 icu windows-857
858 icu windows-858
860 icu ibm-860
861 icu windows-861
862 icu windows-862
863 icu ibm-863
864 icu ibm-864
865 icu ibm-865
866 icu windows-866
869 icu windows-869
870 icu ibm-870
874 icu windows-874
875 icu ibm-875
932 icu windows-932
936 icu windows-936
949 icu windows-949
950 icu windows-950
1026 icu ibm-1026
1047 icu ibm-1047
1140 icu ibm-1140
1141 icu ibm-1141
1142 icu ibm-1142
1143 icu ibm-1143
1144 icu ibm-1144
1145 icu ibm-1145
1146 icu ibm-1146
1147 icu ibm-1147
1148 icu ibm-1148
1149 icu ibm-1149
1200 icu UTF-16LE
1201 icu UTF-16BE
1250 icu windows-1250
1251 icu windows-1251
1252 icu windows-1252
1253 icu windows-1253
1254 icu windows-1254
1255 icu windows-1255
1256 icu windows-1256
1257 icu windows-1257
1258 icu windows-1258
1361 iconv JOHAB
10000 icu windows-10000
10001 latin1
10002 latin1
10003 latin1
10004 latin1
10005 latin1
10006 icu windows-10006
10007 icu windows-10007
10008 latin1
10010 latin1
10017 iconv MAC-UK
10021 latin1
10029 icu windows-10029
10079 iconv MAC-IS
10081 icu windows-10081
10082 latin1
12000 icu UTF-32LE
12001 icu UTF-32BE
20000 latin1
20001 latin1
20002 latin1
20003 latin1
20004 latin1
20005 latin1
20105 latin1
20106 iconv ISO646-DE
20107 iconv ISO646-SE
20108 iconv ISO646-NO
20127 ascii
20261 iconv T.61-8BIT
20269 iconv ISO_6937
20273 icu ibm-273
20277 icu ibm-277
20278 icu ibm-278
20280 icu ibm-280
20284 icu ibm-284
20285 icu ibm-285
20290 icu ibm-290
20297 icu ibm-297
20420 icu ibm-420
20423 iconv IBM423
20424 icu ibm-424
20833 latin1
20838 icu ibm-838
20866 icu windows-20866
20871 icu ibm-871
20880 iconv IBM880
20905 iconv IBM905
20924 latin1
20932 icu EUC-JP
20936 icu GB2312
20949 icu EUC-KR
21025 icu ibm-1025
21866 icu windows-21866
28591 icu ISO-8859-1
28592 icu windows-28592
28593 icu windows-28593
28594 icu windows-28594
28595 icu windows-28595
28596 icu windows-28596
28597 icu windows-28597
28598 icu windows-28598
28599 icu windows-28599
28603 icu windows-28603
28605 icu windows-28605
29001 latin1
38598 icu ISO-8859-8
50220 icu ISO-2022-JP
50221 icu ISO-2022-JP
50225 icu ISO-2022-KR
50227 icu ISO-2022-CN
50930 icu ibm-930
50931 latin1
50933 icu ibm-933
50935 icu ibm-935
50937 icu ibm-937
50939 icu ibm-939
51936 icu EUC-CN
51949 icu windows-51949
52936 icu HZ
54936 icu windows-54936
57002 icu windows-57002
57003 icu windows-57003
57004 icu windows-57004
57005 icu windows-57005
57006 icu windows-57006
57007 icu windows-57007
57008 icu windows-57008
57009 icu windows-57009
57010 icu windows-57010
57011 icu windows-57011
65000 icu UTF-7
65001 utf8)";

// The code pages go into a std::set first because the table can hold several names for one code
// page. The set drops those repeats and also sorts the pages in ascending order, which is the
// order the listing is written in. For each page, the converter must also yield a value, not an
// empty optional, for a sample that has bytes above 0x7F.
TEST(charsetTable, EveryCodePageAndTheConverterThatServesIt) {
    std::set<int> codePages;
    for (const CharsetName& entry : charsetTable()) codePages.insert(entry.codePage);
    QStringList lines;
    for (const int codePage : codePages) {
        const CharsetConverter converter = converterForCodePage(codePage);
        lines << QString::number(codePage) + " " + described(converter);
        EXPECT_TRUE(converter.convert("Mail 0123 \x80\xA4\xFF").has_value()) << codePage;
    }
    // The listing is compared as one joined string, so a failure prints every line that differs in
    // one place instead of one assertion per page.
    EXPECT_EQ(lines.join('\n'), ServedCodePages);
    // The entry count is pinned on its own, because entries that share a code page collapse in the
    // set and would not change the listing.
    EXPECT_EQ(charsetTable().size(), 404u);
}

// Names are matched whole and without regard to case, and 0 means no match. "UTF-8" and "utf-8"
// both give 65001, but "utf8", " utf-8" with its leading space, and "" all give 0. Spellings of
// one family can name different pages: "ISO-8859-6" gives 28596 while "iso_8859-6" gives 708.
TEST(resolveCharset, NamesAreMatchedWholeAndWithoutCase) {
    struct Case {
        const char* name;
        int codePage;
    } cases[] = {
        {"UTF-8", 65001},      {"utf-8", 65001}, {"utf8", 0},        {" utf-8", 0},         {"KOI8-R", 20866},
        {"koi8-u", 21866},     {"Shift_JIS", 932}, {"ms_kanji", 932}, {"ISO-8859-6", 28596}, {"iso_8859-6", 708},
        {"cp1251", 0},         {"latin-1", 0},   {"sjis", 0},        {"ISO-8859-16", 0},    {"", 0},
        {"windows-1258", 1258}, {"x-mac-croatian", 10082}, {"UNICODEFFFE", 1201},
    };
    for (const Case& c : cases) EXPECT_EQ(charsetCodePage(QString::fromLatin1(c.name)), c.codePage) << c.name;
}

// Bytes in a charset and the text they stand for.
struct Conversion {
    const char* charset;
    // Built with an explicit length in the UTF-16 cases, so embedded zero bytes are kept; a plain
    // string literal would end at the first zero.
    QByteArray bytes;
    const char16_t* expected;
};

TEST(resolveCharset, ConvertsBytesByTheNamedCharset) {
    const Conversion cases[] = {
        {"koi8-r", "\xF0\xD2\xC9\xD7\xC5\xD4", u"Привет"},
        {"windows-1251", "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет"},
        {"windows-1252", "\x80\x81", u"\u20AC\u0081"},
        {"ISO-2022-JP", "\x1B$B$3$s$K$A$O\x1B(B", u"こんにちは"},
        {"Shift_JIS", "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD", u"こんにちは"},
        {"EUC-KR", "\xC7\xD1\xB1\xDB", u"한글"},
        {"Big5", "\xA4\xA4\xA4\xE5", u"中文"},
        {"GB2312", "\xD6\xD0\xCE\xC4", u"中文"},
        {"UTF-7", "Hi +AKM-1", u"Hi £1"},
        {"UTF-16", QByteArray("h\0i\0", 4), u"hi"},
        {"UTF-16BE", QByteArray("\0h\0i", 4), u"hi"},
        {"UTF-8", "caf\xC3\xA9", u"café"},
        {"UTF-8", "a\xC3(b", u"a\uFFFD(b"},
        {"us-ascii", "caf\xE9", u"caf\uFFFD"},
        {"no-such-charset", "caf\xE9", u"caf\u00E9"},
        {"", "caf\xE9", u"caf\u00E9"},
        {"ISO-8859-16", "\xA1", u"\u00A1"},
        {"Johab", "\x88\x61", u"가"},
        {"IBM037", "\xC8\x89", u"Hi"},
    };
    for (const Conversion& c : cases)
        EXPECT_EQ(resolveCharset(c.charset).convert(c.bytes), QString::fromUtf16(c.expected)) << c.charset;
    // convertByteText takes a QString in which each character holds one byte value, here U+00F0
    // and U+00D2. It converts those as bytes, so it gives the same first two letters as the raw
    // koi8-r case above.
    EXPECT_EQ(resolveCharset("koi8-r").convertByteText(QString::fromUtf16(u"\u00F0\u00D2")), "Пр");
}

// A text that names no charset, or US-ASCII, or a name nothing converts:
// each line is UTF-8 when it is valid UTF-8, else windows-1252.
TEST(resolveTextCharset, TextWithoutAUsableCharsetReadsAsUndeclared) {
    // Empty, US-ASCII, "utf8" (which is not a table name) and "x-unknown" all take the
    // line-by-line fallback. In the mixed case, the first and third lines are valid UTF-8 and the
    // middle line reads as windows-1252. A name the table knows is used as it is, even ISO-8859-1,
    // so UTF-8 bytes then show up as two Latin-1 characters.
    const Conversion cases[] = {
        {"", "caf\xC3\xA9", u"café"},
        {"", "caf\xE9 \x80 \x93q\x94 \x81", u"café € “q” \u0081"},
        {"US-ASCII", "caf\xC3\xA9", u"café"},
        {"utf8", "caf\xC3\xA9", u"café"},
        {"x-unknown", "caf\xE9", u"café"},
        {"", "caf\xC3\xA9\r\ncaf\xE9\ncaf\xC3\xA9", u"café\r\ncafé\ncafé"},
        {"ISO-8859-1", "caf\xC3\xA9", u"caf\u00C3\u00A9"},
        {"windows-1251", "\xCF\xF0\xE8", u"При"},
    };
    for (const Conversion& c : cases)
        EXPECT_EQ(resolveTextCharset(c.charset).convert(c.bytes), QString::fromUtf16(c.expected)) << c.charset;
}

// Bytes fed in two pieces, cut anywhere, give the text the whole bytes give;
// a character the end cuts short is a replacement mark.
TEST(CharsetDecoder, AnyCutBetweenPiecesGivesTheSameText) {
    const Conversion cases[] = {
        {"UTF-8", "a\xC3\xB1\xE2\x82\xAC\xF0\x9F\x98\x80", u"añ€😀"},
        {"UTF-8", "a\xE2\x82", u"a\uFFFD\uFFFD"},
        {"Shift_JIS", "\x82\xB1\x82\xF1\r\n\x82\xC9", u"こん\r\nに"},
        {"UTF-16BE", QByteArray("\0h\0\r\0\n\x20\xAC", 8), u"h\r\n€"},
        {"ISO-2022-JP", "\x1B$B$3$s\x1B(B!", u"こん!"},
        {"UTF-7", "Hi +AKM-1", u"Hi £1"},
        {"Johab", "\x88\x61\x88\x61", u"가가"},
        {"Johab", "\x88", u"\uFFFD"},
        {"", "caf\xC3\xA9\ncaf\xE9", u"café\ncafé"},
    };
    for (const Conversion& c : cases) {
        const CharsetConverter converter = resolveTextCharset(c.charset);
        // The cut runs from 0 to the size inclusive, so an empty first piece and an empty second
        // piece are both tested.
        for (qsizetype cut = 0; cut <= c.bytes.size(); ++cut) {
            // A new decoder for each cut keeps any partial character or shift state held from one
            // run out of the next.
            CharsetDecoder decoder(converter);
            QString text;
            decoder.decode(c.bytes.first(cut), text);
            decoder.decode(c.bytes.sliced(cut), text);
            // finish must come after the last piece. It turns bytes still held back into
            // replacement marks: "a\xE2\x82" ends as two U+FFFD marks and a lone Johab byte as
            // one.
            decoder.finish(text);
            EXPECT_EQ(text, QString::fromUtf16(c.expected)) << c.charset << " cut at " << cut;
        }
    }
}

}  // namespace
