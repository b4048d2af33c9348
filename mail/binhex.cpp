#include "mail/binhex.h"

#include "mail/sextet_table.h"

#include <QIODevice>

namespace {
constexpr SextetTable DecodeTable = makeSextetTable("!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr");

// The 6-bit characters between the first ":" and the next one, as bytes.
QByteArray sixBitStream(QByteArrayView text) {
    QByteArray bytes;
    const qsizetype start = text.indexOf(':');
    if (start < 0) return bytes;
    unsigned bits = 0;
    int count = 0;
    for (qsizetype i = start + 1; i < text.size() && text[i] != ':'; ++i) {
        const signed char value = DecodeTable[static_cast<unsigned char>(text[i])];
        if (value == NotInAlphabet) continue;  // line breaks and blanks
        bits = (bits << 6 | unsigned(value)) & 0xFFFFFF;
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.append(char(bits >> count & 0xFF));
        }
    }
    return bytes;
}

// Hands the bytes that `packed` stands for to `sink(byte, count)`, run by
// run, while it returns true: 0x90 n repeats the byte before it n-1 more
// times, 0x90 0 is a literal 0x90. Runs are never built whole, so a
// stream of long runs does not pile up in memory.
template <typename Sink>
void expandRuns(QByteArrayView packed, Sink sink) {
    constexpr char Marker = char(0x90);
    bool hasLast = false;
    char last = 0;
    for (qsizetype i = 0; i < packed.size(); ++i) {
        char byte = packed[i];
        qsizetype count = 1;
        if (byte == Marker && i + 1 < packed.size()) {
            const int repeat = static_cast<unsigned char>(packed[++i]);
            if (repeat != 0) {
                if (!hasLast) continue;
                byte = last;
                count = repeat - 1;
            }
        }
        if (count == 0) continue;
        hasLast = true;
        last = byte;
        if (!sink(byte, count)) return;
    }
}

quint32 bigEndian32(QByteArrayView bytes, qsizetype at) {
    quint32 value = 0;
    for (int k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}
}  // namespace

void decodeBinHex(QByteArrayView text, QIODevice& out) {
    // Header: name length, name, version, type, creator, flags, data length,
    // resource length, header checksum; the data fork follows.
    QByteArray header;
    qsizetype headerSize = 0;  // known once its first byte is there
    quint64 remaining = 0;     // bytes of the data fork still to come
    QByteArray chunk;
    expandRuns(sixBitStream(text), [&](char byte, qsizetype count) {
        while (count > 0 && (headerSize == 0 || header.size() < headerSize)) {
            header.append(byte);
            --count;
            if (header.size() == 1) headerSize = 1 + static_cast<unsigned char>(byte) + 1 + 4 + 4 + 2 + 4 + 4 + 2;
            if (header.size() == headerSize) remaining = bigEndian32(header, headerSize - 10);
        }
        const qsizetype data = qsizetype(std::min<quint64>(quint64(count), remaining));
        chunk.append(data, byte);
        remaining -= quint64(data);
        if (chunk.size() >= 65536) {
            out.write(chunk);
            chunk.clear();
        }
        return header.size() < headerSize || remaining > 0;
    });
    out.write(chunk);
}
