#include "mail/text_rules.h"

namespace {
char16_t UpperAsciiChar(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }
}  // namespace

QString Trim(const QString& text) { return TrimLeft(TrimRight(text)); }

QString TrimLeft(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && IsControlOrSpace(text[start])) ++start;
    return text.mid(start);
}

QString TrimRight(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && IsControlOrSpace(text[end - 1])) --end;
    return text.left(end);
}

bool SameText(QStringView a, QStringView b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (UpperAsciiChar(a[i].unicode()) != UpperAsciiChar(b[i].unicode())) return false;
    return true;
}

bool SameText(QStringView a, QLatin1String b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (UpperAsciiChar(a[i].unicode()) != UpperAsciiChar(char16_t(uchar(b[i].toLatin1())))) return false;
    return true;
}

QString UpperAscii(const QString& text) {
    QString upper = text;
    for (QChar& c : upper) c = QChar(UpperAsciiChar(c.unicode()));
    return upper;
}

int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

unsigned Base64DigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'A' && u <= u'Z') return u - u'A';
    if (u >= u'a' && u <= u'z') return u - u'a' + 26;
    if (u >= u'0' && u <= u'9') return u - u'0' + 52;
    if (u == u'+') return 62;
    if (u == u'/') return 63;
    return 0;
}
