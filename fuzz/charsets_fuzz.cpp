#include "mail/charsets.h"

#include <QByteArray>

// The first byte picks a name of the charset table; the rest is converted by it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const auto table = charsetTable();
    const CharsetName& entry = table[data[0] * table.size() / 256];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    resolveCharset(QString::fromLatin1(entry.name)).convert(bytes);
    return 0;
}
