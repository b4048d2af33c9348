#include "mail/binhex.h"

#include "mail/sextet_table.h"

#include <QIODevice>

namespace {
constexpr SextetTable DecodeTable = makeSextetTable("!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr");
constexpr char RunMarker = char(0x90);

quint32 bigEndian32(QByteArrayView bytes, qsizetype at) {
    quint32 value = 0;
    for (int k = 0; k < 4; ++k) value = value << 8 | static_cast<unsigned char>(bytes[at + k]);
    return value;
}
}  // namespace

// The 6-bit characters between the first ":" and the next one; line breaks
// and blanks in between are not in the alphabet and count for nothing.
void BinHexDecoder::decode(QByteArrayView text) {
    for (const char c : text) {
        if (stage_ == Stage::AfterStream) return;
        if (c == ':') {
            stage_ = stage_ == Stage::BeforeStream ? Stage::InStream : Stage::AfterStream;
            continue;
        }
        if (stage_ == Stage::BeforeStream) continue;
        const signed char value = DecodeTable[static_cast<unsigned char>(c)];
        if (value == NotInAlphabet) continue;
        bits_ = (bits_ << 6 | unsigned(value)) & 0xFFFFFF;
        bitCount_ += 6;
        if (bitCount_ >= 8) {
            bitCount_ -= 8;
            addPacked(char(bits_ >> bitCount_ & 0xFF));
        }
    }
}

// 0x90 n repeats the byte before it n-1 more times, 0x90 0 is a literal 0x90.
// Runs are never built whole, so a stream of long runs does not pile up.
void BinHexDecoder::addPacked(char byte) {
    if (markerPending_) {
        markerPending_ = false;
        const int repeat = static_cast<unsigned char>(byte);
        if (repeat == 0)
            addExpanded(RunMarker, 1);
        else if (hasLast_)
            addExpanded(last_, repeat - 1);
        return;
    }
    if (byte == RunMarker) {
        markerPending_ = true;
        return;
    }
    addExpanded(byte, 1);
}

// Header: name length, name, version, type, creator, flags, data length,
// resource length, header checksum; the data fork follows.
void BinHexDecoder::addExpanded(char byte, qsizetype count) {
    if (count == 0) return;
    hasLast_ = true;
    last_ = byte;
    if (complete_) return;
    while (count > 0 && (headerSize_ == 0 || header_.size() < headerSize_)) {
        header_.append(byte);
        --count;
        if (header_.size() == 1) headerSize_ = 1 + static_cast<unsigned char>(byte) + 1 + 4 + 4 + 2 + 4 + 4 + 2;
        if (header_.size() == headerSize_) remaining_ = bigEndian32(header_, headerSize_ - 10);
    }
    const qsizetype data = qsizetype(std::min<quint64>(quint64(count), remaining_));
    chunk_.append(data, byte);
    remaining_ -= quint64(data);
    if (chunk_.size() >= 65536) {
        out_.write(chunk_);
        chunk_.clear();
    }
    complete_ = header_.size() == headerSize_ && remaining_ == 0;
}

void BinHexDecoder::finish() {
    if (markerPending_) {
        markerPending_ = false;
        addExpanded(RunMarker, 1);  // a marker at the very end stands for itself
    }
    out_.write(chunk_);
    chunk_.clear();
}
