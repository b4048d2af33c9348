#include "mail/mail_text.h"

#include "mail/text_rules.h"

#include <array>

namespace {

// KOI8-R codes 0x80 to 0xFF and the Windows-1251 code each is shown as.
constexpr std::array<unsigned char, 128> Koi8Table = {
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E, 0x8F,  // 0x80
    0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0xDA, 0x9B, 0xB0, 0x9D, 0xB7, 0x9F,  // 0x90
    0xA0, 0xA1, 0xA2, 0xB8, 0xBA, 0xA5, 0xA6, 0xBF, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,  // 0xA0
    0x9C, 0xB1, 0xB2, 0xA8, 0xAA, 0xB5, 0xB6, 0xAF, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xB9,  // 0xB0
    0xFE, 0xE0, 0xE1, 0xF6, 0xE4, 0xE5, 0xF4, 0xE3, 0xF5, 0xE8, 0xE9, 0xEA, 0xEB, 0xEC, 0xED, 0xEE,  // 0xC0
    0xEF, 0xFF, 0xF0, 0xF1, 0xF2, 0xF3, 0xE6, 0xE2, 0xFC, 0xFB, 0xE7, 0xF8, 0xFD, 0xF9, 0xF7, 0xFA,  // 0xD0
    0xDE, 0xC0, 0xC1, 0xD6, 0xC4, 0xC5, 0xD4, 0xC3, 0xD5, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE,  // 0xE0
    0xCF, 0xDF, 0xD0, 0xD1, 0xD2, 0xD3, 0xC6, 0xC2, 0xDC, 0xDB, 0xC7, 0xD8, 0xDD, 0xD9, 0xD7, 0xDA,  // 0xF0
};

// Position of `needle` in `text` at or after the 1-based `offset`, 1-based; 0 when not found.
qsizetype posEx(QStringView needle, QStringView text, qsizetype offset) {
    if (offset < 1 || offset > text.size()) return 0;
    return text.indexOf(needle, offset - 1) + 1;
}

// The `count` characters from the 1-based `start`; empty when there are none.
QString copy(QStringView text, qsizetype start, qsizetype count) {
    if (count <= 0 || start > text.size()) return {};
    start = std::max<qsizetype>(start, 1);
    return text.mid(start - 1, std::min(count, text.size() - start + 1)).toString();
}

bool isLineBreak(QChar c) { return c == u'\r' || c == u'\n'; }

}  // namespace

QString decodeMailText(const QString& text) {
    QString result = text;
    if (text.contains(u"=?")) {
        result.clear();
        for (const QString& segment : splitEncodedWords(text)) result += decodeEncodedWord(segment);
    }
    if (upperAscii(text).contains(u"KOI8")) result = convertKoi8Text(result);
    return trim(result);
}

QStringList splitEncodedWords(const QString& text) {
    QStringList segments;
    QStringView rest(text);
    // Where the last "?=" starts, counted from the end: no later search for one can succeed past it.
    const qsizetype lastClose = text.lastIndexOf(u"?=");
    const qsizetype lastCloseFromEnd = lastClose < 0 ? -1 : text.size() - lastClose;
    while (!rest.isEmpty()) {
        const qsizetype p = posEx(u"=?", rest, 1);
        qsizetype length = rest.size();
        if (p > 1) {
            length = p - 1;
        } else if (p == 1) {
            const qsizetype q1 = posEx(u"?", rest, 3);
            const qsizetype q2 = posEx(u"?", rest, q1 + 1);
            const bool closeAhead = lastCloseFromEnd >= 0 && rest.size() - (q2 + 1) + 1 >= lastCloseFromEnd;
            const qsizetype e = closeAhead ? posEx(u"?=", rest, q2 + 1) : 0;
            length = e + 1;  // without a closing "?=", just the "="
        }
        segments << rest.left(length).toString();
        rest = rest.mid(length);
    }
    return segments;
}

QString decodeEncodedWord(const QString& segment) {
    if (!segment.startsWith(u"=?")) return segment;
    const qsizetype i1 = posEx(u"?", segment, 3);
    const qsizetype i2 = posEx(u"?", segment, i1 + 1);
    if (i1 + 1 > segment.size()) return segment;
    const QString payload = copy(segment, i2 + 1, segment.size() - i2 - 2);
    const QChar letter = segment[i1];  // the character after the first "?" that follows the charset
    if (letter == u'B' || letter == u'b') return decodeBase64Text(payload);
    if (letter == u'Q' || letter == u'q') return decodeQuotedPrintableText(payload);
    return segment;
}

QString decodeBase64Text(const QString& payload) {
    const qsizetype used = payload.size() - payload.size() % 4;
    QString bytes;
    bytes.reserve(used / 4 * 3);
    for (qsizetype i = 0; i < used; i += 4) {
        const unsigned bits = base64DigitValue(payload[i]) << 18 | base64DigitValue(payload[i + 1]) << 12 |
                              base64DigitValue(payload[i + 2]) << 6 | base64DigitValue(payload[i + 3]);
        bytes += QChar((bits >> 16) & 0xFF);
        bytes += QChar((bits >> 8) & 0xFF);
        bytes += QChar(bits & 0xFF);
    }
    if (used >= 2 && payload[used - 1] == u'=') bytes.chop(payload[used - 2] == u'=' ? 2 : 1);
    return bytes;
}

QString decodeQuotedPrintableText(const QString& payload) {
    qsizetype end = payload.size();
    while (end > 0 && (payload[end - 1] == u' ' || payload[end - 1] == u'\t')) --end;
    QString bytes;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = payload[i];
        if (c != u'=') {
            bytes += c;
            continue;
        }
        if (i + 1 >= end) break;  // a final "=" is dropped
        const int high = hexDigitValue(payload[i + 1]);
        if (high >= 0) {
            const int low = i + 2 < end ? hexDigitValue(payload[i + 2]) : -1;
            bytes += QChar(low >= 0 ? high * 16 + low : high);
            i += low >= 0 ? 2 : 1;
        } else if (isLineBreak(payload[i + 1])) {
            // A soft line break: the "=" and up to two CR or LF characters go.
            i += i + 2 < end && isLineBreak(payload[i + 2]) ? 2 : 1;
        }
        // Any other character after "=" drops the "=" and is read normally.
    }
    return bytes;
}

QString convertKoi8Text(const QString& text) {
    QString converted = text;
    for (QChar& c : converted) {
        const unsigned low = c.unicode() & 0xFF;
        if (low >= 0x80) c = QChar(Koi8Table[low - 0x80]);
    }
    return converted;
}
