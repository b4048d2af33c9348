#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Decodes BinHex 4.0 text (the lines of a part, joined) and gives the data
// fork of the file it holds. Text without a usable BinHex stream gives what
// could be recovered, possibly nothing; checksums are not verified.
QByteArray DecodeBinHex(QByteArrayView text);
