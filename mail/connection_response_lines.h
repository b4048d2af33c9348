#pragma once

#include "mail/response_lines.h"

class LineTransport;

// The lines of one dot-terminated response, read from the connection:
// dot-unstuffed, ended by the "." line, failing with ReadTimeoutError when the
// server stalls within the response.
class ConnectionResponseLines : public ResponseLines {
public:
    explicit ConnectionResponseLines(LineTransport& handler) : handler_(handler) {}

    bool readLine(QByteArray& line, LineMode mode) override;
    // Reads and drops whatever is left of the response; false, with the rest
    // unread, when more than `maxBytes` are left.
    bool drain(qsizetype maxBytes);

private:
    LineTransport& handler_;
    bool ended_ = false;
};
