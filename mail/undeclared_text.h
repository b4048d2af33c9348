#pragma once

#include <QByteArrayView>
#include <QString>

// Bytes that arrive without a declared charset (a header line, a text part
// naming none) are read as UTF-8 when they are valid UTF-8, which plain ASCII
// is too, and otherwise as windows-1252: mail in a legacy Western charset,
// whose printable characters ISO-8859-1 shares with it.
QString undeclaredText(QByteArrayView bytes);
void appendUndeclaredText(QByteArrayView bytes, QString& text);

// The windows-1252 character of a byte; bytes that code page leaves undefined
// keep their own code (U+0081, U+008D, U+008F, U+0090, U+009D).
char16_t windows1252Char(unsigned char byte);
