#pragma once

#include <QString>

// The text rules the mail parsers share: whitespace is every character from
// U+0000 to U+0020, and names (headers, parameters, charsets, media types,
// months, zones) are ASCII and compared without the case of their letters.

inline bool IsControlOrSpace(QChar c) { return c.unicode() <= 0x20; }

QString Trim(const QString& text);
QString TrimLeft(const QString& text);
QString TrimRight(const QString& text);

// Equal when only the case of ASCII letters differs.
bool SameText(QStringView a, QStringView b);
bool SameText(QStringView a, QLatin1String b);
// ASCII letters upper-cased; every other character kept.
QString UpperAscii(const QString& text);

// 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
int HexDigitValue(QChar c);
// 0 to 63 for a character of the Base64 alphabet; 0, no bits, for anything else ("=" included).
unsigned Base64DigitValue(QChar c);
