#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The two encodings of a uuencoded block; the first character of each line
// gives the number of bytes the line holds.
enum class UuScheme { UUE, XXE };

// The character a line of the scheme may consist of without holding data.
char uuFillChar(UuScheme scheme);

// Decodes one line of a uuencoded or xxencoded block and appends its bytes to `out`.
void decodeUuLine(QByteArrayView line, UuScheme scheme, QByteArray& out);
