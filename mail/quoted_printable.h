#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Decodes one quoted-printable body line, taken as followed by CR LF, and
// appends its bytes to `out`. A line ending in "=" continues on the next line.
void decodeQuotedPrintableLine(QByteArrayView line, QByteArray& out);
