#include "mail/charsets.h"
#include "mail/header_values.h"
#include "mail/text_rules.h"

#include <algorithm>
#include <optional>

namespace {

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

QByteArray decodeQ(QStringView data) {
    QByteArray bytes;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const QChar c = data[i];
        if (c == u'_') {
            bytes += ' ';
        } else if (c == u'=' && i + 2 < data.size()) {
            const int high = hexDigitValue(data[i + 1]), low = hexDigitValue(data[i + 2]);
            bytes += high < 0 || low < 0 ? ' ' : char(high * 16 + low);
            i += 2;
        } else {
            bytes += char(c.unicode() & 0xFF);
        }
    }
    return bytes;
}

QByteArray decodeB(QStringView data) {
    QByteArray bytes;
    for (qsizetype i = 0; i + 4 <= data.size(); i += 4) {
        const QStringView group = data.mid(i, 4);
        const unsigned bits = base64DigitValue(group[0]) << 18 | base64DigitValue(group[1]) << 12 |
                              base64DigitValue(group[2]) << 6 | base64DigitValue(group[3]);
        bytes += char(bits >> 16);
        if (group[3] == u'=') {
            if (group[2] != u'=') bytes += char(bits >> 8);
            break;
        }
        bytes += char(bits >> 8);
        bytes += char(bits);
    }
    return bytes;
}

QByteArray decode8(QStringView data) {
    QByteArray bytes;
    for (const QChar c : data) bytes += c.unicode() > 0xFF ? '?' : char(c.unicode());
    return bytes;
}

std::optional<QByteArray> decodeWordData(QStringView encoding, QStringView data) {
    if (sameText(encoding, u"Q")) return decodeQ(data);
    if (sameText(encoding, u"B")) return decodeB(data);
    if (sameText(encoding, u"8")) return decode8(data);
    return std::nullopt;
}

// Where one encoded word lies in the text, by the positions of its marks.
struct EncodedWord {
    qsizetype start;          // "=?"
    qsizetype charsetEnd;     // the "?" after the charset
    qsizetype encodingEnd;    // the "?" after the encoding letter
    qsizetype dataEnd;        // the closing "?="
};

// Every mark is looked for inside the word only, so a long header is scanned once.
std::optional<EncodedWord> findEncodedWord(const QString& text, qsizetype wordStart, qsizetype wordEnd) {
    const QStringView word = QStringView(text).mid(wordStart, wordEnd - wordStart);
    const qsizetype start = word.indexOf(u"=?");
    if (start < 0) return std::nullopt;
    const qsizetype charsetEnd = word.indexOf(u'?', start + 2);
    if (charsetEnd < 0) return std::nullopt;
    const qsizetype encodingEnd = word.indexOf(u'?', charsetEnd + 1);
    if (encodingEnd < 0) return std::nullopt;
    const qsizetype dataEnd = word.indexOf(u"?=", encodingEnd + 1);
    if (dataEnd < 0) return std::nullopt;
    return EncodedWord{wordStart + start, wordStart + charsetEnd, wordStart + encodingEnd, wordStart + dataEnd};
}

}  // namespace

// The scan walks the source text; `decoded` holds the finished result up to
// `copied`, so every encoded word is replaced once and the output is never scanned again.
QString decodeHeaderWords(const QString& text) {
    QString decoded;
    qsizetype copied = 0;
    qsizetype scan = 0;
    qsizetype wordEnd = 0;
    bool previousWasEncoded = false;
    while (true) {
        qsizetype wordStart = scan;
        while (wordStart < text.size() && isBlank(text[wordStart])) ++wordStart;
        if (wordStart >= text.size()) break;
        // A scan that resumes inside the last word keeps its end: found once, so a word
        // of many encoded words is not walked again for each of them.
        if (wordStart >= wordEnd) {
            wordEnd = wordStart;
            while (wordEnd < text.size() && !isBlank(text[wordEnd])) ++wordEnd;
        }

        const std::optional<EncodedWord> word = findEncodedWord(text, wordStart, wordEnd);
        if (!word) {
            if (wordEnd >= text.size()) break;
            scan = wordEnd;
            previousWasEncoded = false;
            continue;
        }
        const QStringView view(text);
        const QStringView charset = view.mid(word->start + 2, word->charsetEnd - word->start - 2);
        const QStringView encoding = view.mid(word->charsetEnd + 1, word->encodingEnd - word->charsetEnd - 1);
        const QStringView data = view.mid(word->encodingEnd + 1, word->dataEnd - word->encodingEnd - 1);
        const qsizetype after = word->dataEnd + 2;
        if (const std::optional<QByteArray> bytes = decodeWordData(encoding, data)) {
            // White space and text between an encoded word and the previous one go with it.
            if (!previousWasEncoded) decoded += view.mid(copied, word->start - copied);
            decoded += resolveCharset(charset.toString()).convert(*bytes).value_or(QString());
        } else {
            decoded += view.mid(copied, after - copied);
        }
        copied = after;
        scan = after;
        previousWasEncoded = true;
    }
    decoded += QStringView(text).mid(copied);
    return decoded;
}
