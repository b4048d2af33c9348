/*
 * Turns a byte array into text lines. It converts the whole array with the charset's converter,
 * cuts the text at the first U+0000, and then splits it at each of the three kinds of break.
 */
#include "mail/bytes_to_lines.h"

#include "mail/charsets.h"

namespace {
QStringList splitTextLines(QStringView text) {
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0) text = text.first(nul);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        lines.append(text.sliced(start, i - start).toString());
        // A CR directly followed by LF counts as a single break, so "a\r\nb" gives two lines
        // rather than three.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.append(text.sliced(start).toString());
    return lines;
}
}  // namespace

QStringList bytesToLines(const QByteArray& bytes, const QString& charset) {
    // A failed conversion gives an empty text, and so no lines.
    return splitTextLines(resolveCharset(charset).convert(bytes).value_or(QString()));
}
