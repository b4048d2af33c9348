#pragma once

#include <QByteArrayView>

class QIODevice;

// Decodes BinHex 4.0 text (the lines of a part, joined) and writes the data
// fork of the file it holds to `out`, as it is expanded, never more than its
// header declares. Text without a usable BinHex stream gives what could be
// recovered, possibly nothing; checksums are not verified.
void decodeBinHex(QByteArrayView text, QIODevice& out);
