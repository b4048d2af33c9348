#include "mail/base64_lines.h"
#include "mail/binhex.h"
#include "mail/quoted_printable.h"
#include "mail/uu_lines.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace {

QByteArray decodeQuotedPrintable(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& line : lines) decodeQuotedPrintableLine(line, out);
    return out;
}

TEST(QuotedPrintableTest, LinesDecodeAsOneText) {
    struct Case {
        QList<QByteArray> lines;
        QByteArray expected;
    } cases[] = {
        {{"plain"}, "plain\r\n"},
        {{"caf=C3=A9", "caf=c3=a9"}, "caf\xC3\xA9\r\ncaf\xC3\xA9\r\n"},
        {{"soft=", "break"}, "softbreak\r\n"},
        {{"blanks \t ", "kept \t inside"}, "blanks\r\nkept \t inside\r\n"},
        {{"padded=  \t", "end"}, "paddedend\r\n"},  // blanks after a soft break are padding too
        {{"="}, ""},
        {{"=3D=20 x"}, "=  x\r\n"},
        {{"one=4_", "=4"}, "one\x04_\r\n\x04\r\n"},
        {{"stray=zequal=", "="}, "strayzequal"},
        {{"lone\rCR=\r"}, "lone\rCR\n"},  // "=" drops up to two CR or LF bytes after it
    };
    for (const auto& c : cases) EXPECT_EQ(decodeQuotedPrintable(c.lines), c.expected) << c.lines.join('|').toStdString();
}

QByteArray decodeBase64(const QList<QByteArray>& lines) {
    Base64LineDecoder decoder;
    QByteArray out;
    for (const QByteArray& line : lines) decoder.decodeLine(line, out);
    decoder.finish(out);
    return out;
}

TEST(Base64LinesTest, AnySplitDecodesLikeTheJoinedText) {
    constexpr char sample[] = "Line by line, \x00\xFF bytes and all: ";
    const QByteArray data = QByteArray(sample, sizeof sample - 1).repeated(7);
    const QByteArray encoded = data.toBase64();
    for (const int length : {76, 4, 1, 3, 5, 7, 77}) {
        QList<QByteArray> lines;
        for (qsizetype at = 0; at < encoded.size(); at += length) lines.append(encoded.mid(at, length));
        lines.insert(1, QByteArray());  // an empty line contributes nothing
        EXPECT_EQ(decodeBase64(lines), data) << "line length " << length;
    }
}

TEST(Base64LinesTest, PaddingRemaindersAndStrayCharacters) {
    struct Case {
        QList<QByteArray> lines;
        QByteArray expected;
    } cases[] = {
        {{"SGk="}, "Hi"},
        {{"SA=="}, "H"},
        {{"SGk"}, "Hi"},  // a missing pad is supplied at the end
        {{"SA"}, "H"},
        {{"SGVs bG8 ", "\th"}, "Hello!"},  // blanks do not shift the groups
        {{"SGk=SGk="}, "HiHi"},                // padding ends only its own group
        {{"*!@"}, ""},
        {{""}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeBase64(c.lines), c.expected) << c.lines.join('|').toStdString();
}

TEST(UULinesTest, SchemesDecodeTheirLines) {
    struct Case {
        QByteArray line;
        UuScheme scheme;
        QByteArray expected;
    } cases[] = {
        {"#0V%T", UuScheme::UUE, "Cat"},
        {"1Eq3o", UuScheme::XXE, "Cat"},
        {"$ /\\0@   ", UuScheme::UUE, QByteArray("\x00\xFF\x10\x80", 4)},
        {"$ /\\0@", UuScheme::UUE, QByteArray("\x00\xFF\x10\x80", 4)},  // stripped blanks count as zero
        {"2+DwEU+++", UuScheme::XXE, QByteArray("\x00\xFF\x10\x80", 4)},
        {"M2&5L;&\\L('=O<FQD(2 P,3(S-#4V-S@Y86)C9&5F9VAI:FML;6YO<'%R<W1U", UuScheme::UUE,
         "Hello, world! 0123456789abcdefghijklmnopqrstu"},
        {"`", UuScheme::UUE, ""},
        {"M", UuScheme::UUE, QByteArray(45, '\0')},  // a truncated line never reads past its end
    };
    for (const auto& c : cases) {
        QByteArray out;
        decodeUuLine(c.line, c.scheme, out);
        EXPECT_EQ(out, c.expected) << c.line.toStdString();
    }
}

// The text fed to the decoder in pieces of `pieceLength` characters, as lines arrive.
QByteArray decodeBinHex(QByteArrayView text, qsizetype pieceLength = 76) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    BinHexDecoder decoder(out);
    for (qsizetype at = 0; at < text.size(); at += pieceLength) decoder.decode(text.sliced(at, std::min(pieceLength, text.size() - at)));
    decoder.finish();
    return bytes;
}

TEST(BinHexTest, GivesTheDataFork) {
    const QByteArray text =
        "(This file must be converted with BinHex 4.0)\r\n"
        ":#@KPE'a[,R4iG!\"849K8G(4iG!#3\"4X!N!5VpNKPE'a[,#\"#D@j)CAJKN!#3!%'\r\n"
        "3#JUI9!!!:\r\n";
    const QByteArray data = "Hello, BinHex!\x90\x90" "AAAAAAAAAA\n";
    // However the text is cut into pieces, a run marker and its count included.
    for (const qsizetype pieceLength : {1, 7, 76, 1000}) EXPECT_EQ(decodeBinHex(text, pieceLength), data) << pieceLength;
    // Truncated or foreign text gives what can be recovered, never more than is there.
    EXPECT_EQ(decodeBinHex(text.first(70)), "");
    const QByteArray cut = decodeBinHex(text.first(110));
    EXPECT_TRUE(data.startsWith(cut) && cut.size() > 10 && cut.size() < data.size()) << cut.toStdString();
    EXPECT_EQ(decodeBinHex("no stream here"), "");
    EXPECT_EQ(decodeBinHex(":!!"), "");
}

TEST(BinHexTest, RunsStopAtTheDeclaredDataLength) {
    // A header declaring 300 data bytes, then "x" repeated by runs far beyond that.
    QByteArray stream = QByteArray("\x01" "a" "\x00" "TEXTttxt\x00\x00" "\x00\x00\x01\x2C" "\x00\x00\x00\x00" "\x00\x00", 23);
    stream += 'x';
    for (int i = 0; i < 1000; ++i) stream += "\x90\xFF";
    constexpr char alphabet[] = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
    QByteArray text = ":";
    for (qsizetype i = 0; i + 2 < stream.size(); i += 3) {
        const unsigned bits = uchar(stream[i]) << 16 | uchar(stream[i + 1]) << 8 | uchar(stream[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) text += alphabet[bits >> shift & 63];
    }
    EXPECT_EQ(decodeBinHex(text + ":"), QByteArray(300, 'x'));
}

}  // namespace
