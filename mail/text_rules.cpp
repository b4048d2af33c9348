/*
 * Implements the shared text rules with plain ASCII arithmetic and no locale: case folding touches
 * a to z only, trimming drops every code unit up to U+0020, and the digit helpers map single
 * characters.
 */
#include "mail/text_rules.h"

namespace {
// Subtracting 32 maps 'a' (97) to 'A' (65); "é" and "É" stay different.
char16_t upperAsciiChar(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
}  // namespace

QString trim(const QString& text) { return trimLeft(trimRight(text)); }

QString trimLeft(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && isControlOrSpace(text[start])) ++start;
    return text.mid(start);
}

QString trimRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isControlOrSpace(text[end - 1])) --end;
    return text.left(end);
}

bool sameText(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (upperAsciiChar(a[i].unicode()) != upperAsciiChar(b[i].unicode())) return false;
    return true;
}

bool sameText(QStringView a, QLatin1String b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (upperAsciiChar(a[i].unicode()) != upperAsciiChar(char16_t(uchar(b[i].toLatin1())))) return false;
    return true;
}

QString upperAscii(const QString& text) {
    QString upper = text;
    for (QChar& c : upper) c = QChar(upperAsciiChar(c.unicode()));
    return upper;
}

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    // Example: 'c' gives 99 - 97 + 10 = 12.
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

unsigned base64DigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') return u - u'A';
    if (u >= u'a' && u <= u'z') return u - u'a' + 26;
    if (u >= u'0' && u <= u'9') return u - u'0' + 52;
    if (u == u'+') return 62;
    if (u == u'/') return 63;
    // Padding "=" maps here too, so it contributes zero bits.
    return 0;
}
