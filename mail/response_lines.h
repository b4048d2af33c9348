#pragma once

#include <QByteArray>
#include <QString>

// The lines of one multi-line server response (TOP, RETR), as the message
// readers take them: the connection serves them from the wire, a byte buffer
// serves them from a file.
class ResponseLines {
public:
    // Text lines end at LF (a CR right before it is dropped); binary lines end only at CR LF.
    enum class LineMode { Text, Binary };

    virtual ~ResponseLines() = default;

    // Reads the next line's bytes, without its line break; a leading ".." has
    // lost one dot. Returns false, with `line` empty, when the line is the end
    // marker "." (or nothing is left to read): the response is then consumed.
    virtual bool readLine(QByteArray& line, LineMode mode) = 0;
};

// The 7-bit reading of wire bytes: every byte from 0x80 becomes U+FFFD.
QString bytesAs7Bit(const QByteArray& bytes);
// The 8-bit reading: every byte becomes the character with the same code (byte text).
QString bytesAs8Bit(const QByteArray& bytes);
// Byte text back to its bytes; characters above U+00FF become "?".
QByteArray byteTextToBytes(const QString& text);
