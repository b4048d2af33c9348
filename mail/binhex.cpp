#include "mail/binhex.h"

#include "mail/sextet_table.h"

namespace {
constexpr SextetTable DecodeTable = MakeSextetTable("!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr");

// The 6-bit characters between the first ":" and the next one, as bytes.
QByteArray SixBitStream(QByteArrayView text) {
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

// 0x90 n repeats the byte before it n-1 more times; 0x90 0 is a literal 0x90.
QByteArray ExpandRuns(QByteArrayView packed) {
    constexpr char Marker = char(0x90);
    QByteArray bytes;
    bytes.reserve(packed.size());
    for (qsizetype i = 0; i < packed.size(); ++i) {
        if (packed[i] != Marker || i + 1 >= packed.size()) {
            bytes.append(packed[i]);
            continue;
        }
        const int count = static_cast<unsigned char>(packed[++i]);
        if (count == 0)
            bytes.append(Marker);
        else if (!bytes.isEmpty())
            bytes.append(QByteArray(count - 1, bytes.back()));
    }
    return bytes;
}

quint32 BigEndian32(QByteArrayView bytes, qsizetype at) {
    quint32 value = 0;
    for (int k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}
}  // namespace

QByteArray DecodeBinHex(QByteArrayView text) {
    const QByteArray stream = ExpandRuns(SixBitStream(text));
    if (stream.isEmpty()) return {};
    // Header: name length, name, version, type, creator, flags, data length,
    // resource length, header checksum; the data fork follows.
    const qsizetype nameLength = static_cast<unsigned char>(stream[0]);
    const qsizetype dataLengthAt = 1 + nameLength + 1 + 4 + 4 + 2;
    const qsizetype dataAt = dataLengthAt + 4 + 4 + 2;
    if (stream.size() < dataAt) return {};
    const qsizetype dataLength = BigEndian32(stream, dataLengthAt);
    return stream.sliced(dataAt, std::min(dataLength, stream.size() - dataAt));
}
