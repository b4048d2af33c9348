#pragma once

#include "mail/charsets.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <memory>

// Turns the bytes of one text into text piece by piece, as they arrive: the
// bytes of a character split between two pieces wait for the rest, so a long
// text is never held as bytes and as text at once.
class CharsetDecoder {
public:
    explicit CharsetDecoder(const CharsetConverter& converter);
    ~CharsetDecoder();
    CharsetDecoder(const CharsetDecoder&) = delete;
    CharsetDecoder& operator=(const CharsetDecoder&) = delete;

    // Appends the text of `bytes` to `text`.
    void decode(QByteArrayView bytes, QString& text);
    // Appends what the last piece left open; an unfinished character becomes U+FFFD.
    void finish(QString& text);
    // The converter could not be opened or failed: the text is not usable.
    bool failed() const { return failed_; }

private:
    void decodeUndeclared(QByteArrayView bytes, QString& text, bool last);
    void decodeUtf8(QByteArrayView bytes, QString& text, bool last);
    void decodeIcu(QByteArrayView bytes, QString& text, bool last);
    void decodeIconv(QByteArrayView bytes, QString& text, bool last);

    struct Handles;
    CharsetConverter::Kind kind_;
    std::unique_ptr<Handles> handles_;
    QByteArray held_;          // bytes that wait for the next piece
    qsizetype heldScanned_ = 0;  // of them, those already known to hold no line break
    bool failed_ = false;
};
