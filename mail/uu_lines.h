#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The two encodings of a uuencoded block; the first character of each line
// gives the number of bytes the line holds.
enum class TIdUUScheme { UUE, XXE };

// The character a line of the scheme may consist of without holding data.
char UUFillChar(TIdUUScheme scheme);

// Decodes one line of a uuencoded or xxencoded block and appends its bytes to `out`.
void DecodeUULine(QByteArrayView line, TIdUUScheme scheme, QByteArray& out);
