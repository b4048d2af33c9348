#pragma once

#include <QString>

// The text rules the mail parsers share: whitespace is every character from
// U+0000 to U+0020, and names (headers, parameters, charsets, media types,
// months, zones) are ASCII and compared without the case of their letters.

inline bool isControlOrSpace(QChar c) { return c.unicode() <= 0x20; }

QString trim(const QString& text);
QString trimLeft(const QString& text);
QString trimRight(const QString& text);

// Equal when only the case of ASCII letters differs.
bool sameText(QStringView a, QStringView b);
bool sameText(QStringView a, QLatin1String b);
// ASCII letters upper-cased; every other character kept.
QString upperAscii(const QString& text);

// 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
int hexDigitValue(QChar c);
// 0 to 63 for a character of the Base64 alphabet; 0, no bits, for anything else ("=" included).
unsigned base64DigitValue(QChar c);
