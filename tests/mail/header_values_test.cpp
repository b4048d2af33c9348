/*
 * Tests the header helpers. headerValue finds a header in a list of raw lines. headerParamValue,
 * removeHeaderParam and headerParamText read and rewrite the parameters of a structured value.
 * withTextSubtype and isMediaType deal with media types, and bracketMessageId and
 * decodeHeaderWords handle message ids and encoded words. The tests in the later anonymous
 * namespaces feed 20000 to 200000 pieces, a size at which rescanning the input once per piece
 * would be slow.
 */
#include "mail/header_values.h"

#include <gtest/gtest.h>

namespace {

// The first header whose name matches without case wins, so "SUBJECT: Other" is ignored. Lines
// that start with a space or tab continue the header before them and join with one space after
// trimming. A line without a colon is never a header, and the name runs up to the colon, which
// makes "Subject : spaced" a header named "Subject ".
TEST(headerValue, FirstOfRepeatedNamesWinsAndFoldedLinesJoin) {
    const QStringList headers{
        "Received: from a",
        "Subject: Hello",
        "\tWorld  ",
        "  again",
        "SUBJECT: Other",
        "X-Empty:",
        "Subject : spaced",
        "no colon at all",
        "To:   someone  ",
    };
    EXPECT_EQ(headerValue(headers, "subject"), "Hello World again");
    EXPECT_EQ(headerValue(headers, "To"), "someone");
    EXPECT_EQ(headerValue(headers, "X-Empty"), "");
    EXPECT_EQ(headerValue(headers, "Subject "), "spaced");
    EXPECT_EQ(headerValue(headers, "Date"), "");
    EXPECT_EQ(headerValue(headers, "no colon at all"), "");
}

TEST(headerValue, SpaceBeforeColonNamesAnotherHeader) {
    // The space before the colon stays part of the name, so a lookup for "Subject" does not match.
    EXPECT_EQ(headerValue({"Subject : Hello"}, "Subject"), "");
}

// Parameter names match without case. A quoted value is unquoted and its backslash escapes are
// undone. An unquoted value runs to the next semicolon, is trimmed, and may contain spaces or '='.
// Empty segments are skipped. An unclosed quote gives "" for that parameter, but the parameters
// after it can still be read. The first of two repeats wins, and RFC 2231 pieces such as "n*0" are
// not joined.
TEST(headerParamValue, ReadsParametersAsWritten) {
    struct Case {
        const char* value;
        const char* name;
        const char* expected;
    } cases[] = {
        {"text/plain; charset=utf-8", "CHARSET", "utf-8"},
        {"text/plain; charset=\"koi8-r\"", "charset", "koi8-r"},
        {"text/plain;charset=us-ascii;format=flowed", "format", "flowed"},
        {"text/plain; format=flowed ; charset=utf-8", "charset", "utf-8"},
        {"text/plain; format=flowed ; charset=utf-8", "; charset", ""},
        {"multipart/mixed; boundary=----=_Part_0_12.34", "boundary", "----=_Part_0_12.34"},
        {"multipart/mixed; boundary==_b/1 ; x=y", "boundary", "=_b/1"},
        {"multipart/mixed;; boundary=b1", "boundary", "b1"},
        {"a/b; ; ;x=1", "x", "1"},
        {"a/b; noequals; x=y", "x", "y"},
        {"a/b; name=my file.pdf ; x=y", "name", "my file.pdf"},
        {"multipart/mixed; boundary=\"a \\\"b\\\\ c\"; x=y", "boundary", "a \"b\\ c"},
        {"multipart/mixed; boundary=\"never closed; x=y", "boundary", ""},
        {"multipart/mixed; boundary=\"never closed; x=y", "x", "y"},
        {"a/b; name=\"trailing\\\"", "name", ""},
        {"a/b; empty=; next=v", "empty", ""},
        {"a/b; empty=; next=v", "next", "v"},
        {"a/b; n=v(comment)", "n", "v(comment)"},
        {"a/b; n*0=part", "n", ""},
        {"a/b; n*0=part", "n*0", "part"},
        {"a/b; first=1; first=2", "first", "1"},
        {"a/b; noequals", "noequals", ""},
        {"a/b", "a/b", ""},
        {"", "charset", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(headerParamValue(c.value, c.name), c.expected) << c.value << " / " << c.name;
}

// The remaining parts are trimmed and joined again with "; ", and other parameters keep their
// quoting. The name matches without case, and every parameter with that name is dropped.
TEST(headerParamValue, RemovalRewritesTheRemainingParameters) {
    EXPECT_EQ(removeHeaderParam(" text/plain ;charset=utf-8;format=flowed", "charset"), "text/plain; format=flowed");
    EXPECT_EQ(removeHeaderParam("multipart/mixed; boundary=\"b1\"", "BOUNDARY"), "multipart/mixed");
    EXPECT_EQ(removeHeaderParam("a/b; name=\"x y\\\"z\"; charset=x", "charset"), "a/b; name=\"x y\\\"z\"");
    EXPECT_EQ(removeHeaderParam("a/b; name=\"a/b\"", "charset"), "a/b; name=\"a/b\"");
    EXPECT_EQ(removeHeaderParam("a/b", "charset"), "a/b");
}

// An extended "filename*" value wins over a plain one and is percent-decoded in its charset; an
// empty charset still gives "café" from UTF-8 bytes. Numbered pieces are joined in index order and
// stop at the first gap, so pieces 0 and 2 give just "a". Pieces without '*' and broken percent
// escapes are kept as written, and "filenames*" does not match.
TEST(headerParamText, Rfc2231ValuesWinAndAreDecoded) {
    struct Case {
        const char* value;
        const char16_t* expected;
    } cases[] = {
        {"attachment; filename=plain.pdf", u"plain.pdf"},
        {"attachment; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf", u"résumé.pdf"},
        {"attachment; filename=fallback.pdf; FILENAME*=utf-8'en'%E2%82%AC.pdf", u"€.pdf"},
        {"attachment; filename*=iso-8859-1''caf%E9", u"café"},
        {"attachment; filename*=''caf%C3%A9", u"café"},
        {"attachment; filename*0*=UTF-8''r%C3%A9; filename*1=sum%.pdf", u"résum%.pdf"},
        {"attachment; filename*1=\" name.txt\"; filename*0=long", u"long name.txt"},
        {"attachment; filename*0=a; filename*2=c", u"a"},
        {"attachment; filename*=utf-8''%zz%4", u"%zz%4"},
        {"attachment; filenames*=utf-8''x", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(headerParamText(c.value, "filename"), QString::fromUtf16(c.expected)) << c.value;
}

// A bare "text" in any case becomes "text/plain", its parameters are kept, and stray words after a
// space are dropped. Other values, "textual" included, come back unchanged.
TEST(withTextSubtype, TextWithoutASubtypeIsPlainText) {
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {
        {"text", "text/plain"},
        {"TEXT; charset=utf-8", "text/plain; charset=utf-8"},
        {"text plain", "text/plain"},
        {"text/html", "text/html"},
        {"textual", "textual"},
        {"application", "application"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(withTextSubtype(c.value), c.expected) << c.value;
}

// A query with only a type matches the part before the slash, so "text/" matches but a bare "text"
// without a slash does not. Spaces around the value are ignored.
TEST(isMediaType, TypeOrTypeAndSubtypeWithoutCase) {
    struct Case {
        const char* value;
        const char* type;
        bool expected;
    } cases[] = {
        {"TEXT/Plain; charset=x", "text", true}, {"text/plain", "text/PLAIN", true}, {"text/html", "text/plain", false},
        {"texts/plain", "text", false},          {"text", "text", false},            {"text/", "text", true},
        {"", "", false},                         {" multipart/mixed ", "multipart", true},
    };
    for (const Case& c : cases) EXPECT_EQ(isMediaType(c.value, c.type), c.expected) << c.value << " / " << c.type;
}

// Only a missing bracket is added, and an empty id stays empty.
TEST(bracketMessageId, EnsuresBothBrackets) {
    EXPECT_EQ(bracketMessageId(""), "");
    EXPECT_EQ(bracketMessageId("a@b"), "<a@b>");
    EXPECT_EQ(bracketMessageId("<a@b>"), "<a@b>");
    EXPECT_EQ(bracketMessageId("<a@b"), "<a@b>");
    EXPECT_EQ(bracketMessageId("a@b>"), "<a@b>");
}

// Encoded words that only whitespace separates join without it, while a comma or other text
// between them is kept. An unknown encoding letter or a space inside a word leaves that word as
// written. The charset goes through the charset table, so "utf8" is not recognized and its bytes
// read as Latin-1. In the Base64 cases, decoding stops at padding, and with no padding only the
// complete groups are decoded.
TEST(decodeHeaderWords, DecodesEachWordWithItsCharset) {
    struct Case {
        const char* text;
        const char16_t* expected;
    } cases[] = {
        {"plain text only", u"plain text only"},
        {"=?UTF-8?B?SGVsbG8=?= =?UTF-8?Q?_World?=", u"Hello World"},
        {"=?utf-8?q?caf=C3=A9?=", u"café"},
        {"=?utf8?Q?caf=C3=A9?=", u"caf\u00C3\u00A9"},
        {"Re:=?utf-8?Q?caf=C3=A9?=", u"Re:café"},
        {"=?utf-8?Q?a?=,=?utf-8?Q?b?=", u"ab"},
        {"=?utf-8?Q?a?=, =?utf-8?Q?b?=", u"a, b"},
        {"=?utf-8?X?abc?=", u"=?utf-8?X?abc?="},
        {"=?utf-8?Q?a b?=", u"=?utf-8?Q?a b?="},
        {"=?utf-8?B?" "?=", u""},
        {"=?utf-8?Q?a=?=", u"a="},
        {"=?utf-8?Q?=ZZ=4?=", u" =4"},
        {"=?iso-8859-1?Q?caf=E9?= \t =?iso-8859-1?B?6Q==?=x", u"caf\u00E9\u00E9x"},
        {"=?utf-8?X?a?= =?utf-8?Q?b?=", u"=?utf-8?X?a?=b"},
        {"x =?utf-8?Q?a?= y", u"x a y"},
        {"=?utf-8?Q?=3D=3Fx=3Fq=3Fy=3F=3D?=", u"=?x?q?y?="},
        {"=?koi8-r?B?8NLJ18XU?=", u"Привет"},
        {"=?windows-1251?Q?=CF=F0=E8=E2=E5=F2?=", u"Привет"},
        {"=?x-unknown?8?caf\u00e9?=", u"caf\u00e9"},
        {"=?utf-8?B?SGk=QUFB?=", u"Hi"},
        {"=?utf-8?B?SGVsbA?=", u"Hel"},
        {"=?utf-8?q?a?b?=", u"a?b"},
        {"=?", u"=?"},
        {"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decodeHeaderWords(QString::fromUtf8(c.text)), QString::fromUtf16(c.expected)) << c.text;
}

}  // namespace

namespace {

// Many words without an encoded one, or one long broken word: each is looked at once.
TEST(decodeHeaderWords, LongHeadersDecodeInOnePass) {
    // 200000 plain words, then 100000 openers that never complete, then 20000 encoded words back
    // to back.
    const QString words = QString("a ").repeated(200000);
    EXPECT_EQ(decodeHeaderWords(words), words);
    const QString broken = QString("=?a").repeated(100000) + " =?utf-8?Q?ok?=";
    EXPECT_TRUE(decodeHeaderWords(broken).endsWith(" ok"));
    const QString adjacent = QString("=?utf-8?Q?ab?=").repeated(20000);
    EXPECT_EQ(decodeHeaderWords(adjacent), QString("ab").repeated(20000));
}

}  // namespace

namespace {

// Blank continuation lines add nothing, so the 50000 " x" lines join into "x x x ..." with no
// space at the start.
TEST(headerValue, ManyFoldedLinesJoinInOnePass) {
    QStringList headers{"Subject:"};
    for (int i = 0; i < 100000; ++i) headers << (i % 2 ? " x" : "\t ");
    EXPECT_EQ(headerValue(headers, "Subject"), QString(" x").repeated(50000).mid(1));
}

}  // namespace

namespace {

// 100000 quoted parameters come before the one that is read. Removing "x" drops every one of them
// and keeps only charset.
TEST(headerParamValue, ManyParametersReadInOnePass) {
    const QString value = "a/b" + QString("; x=\"1\"").repeated(100000) + "; charset=utf-8";
    EXPECT_EQ(headerParamValue(value, "charset"), "utf-8");
    EXPECT_EQ(removeHeaderParam(value, "x"), "a/b; charset=utf-8");
}

}  // namespace
