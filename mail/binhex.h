#pragma once

#include <QByteArray>
#include <QByteArrayView>

class QIODevice;

// Decodes BinHex 4.0 text line by line and writes the data fork of the file
// it holds to `out` as it is expanded, never more than its header declares;
// nothing of the text is kept beyond the current piece. Text without a
// usable BinHex stream gives what could be recovered, possibly nothing;
// checksums are not verified.
class BinHexDecoder {
public:
    explicit BinHexDecoder(QIODevice& out) : out_(out) {}

    // The next piece of the text (a line of the part: lines join without their breaks).
    void decode(QByteArrayView text);
    // Writes what is still pending; call once at the end.
    void finish();

private:
    void addPacked(char byte);
    void addExpanded(char byte, qsizetype count);

    QIODevice& out_;
    enum class Stage { BeforeStream, InStream, AfterStream } stage_ = Stage::BeforeStream;
    unsigned bits_ = 0;
    int bitCount_ = 0;
    bool markerPending_ = false;  // a run marker waits for its count
    bool hasLast_ = false;
    char last_ = 0;
    QByteArray header_;
    qsizetype headerSize_ = 0;  // known once its first byte is there
    quint64 remaining_ = 0;     // bytes of the data fork still to come
    bool complete_ = false;     // header and data fork are through
    QByteArray chunk_;
};
