#pragma once

#include "mail/response_lines.h"

class QIODevice;

// A whole message read from a device (a file for --inspect, a buffer in tests),
// served as the lines of a RETR response once the wire's dot-stuffing is
// undone: the bytes are the message itself and their end is the end marker.
// The device is read line by line, so a large message is never held whole.
// A bare LF counts as CR LF, as a POP3 server sends a file stored with Unix
// line ends; a lone CR stays inside its line.
class StreamResponseLines : public ResponseLines {
public:
    explicit StreamResponseLines(QIODevice& device) : device_(device) {}

    bool readLine(QByteArray& line, LineMode mode) override;

private:
    QIODevice& device_;
    bool ended_ = false;
};
