#pragma once

#include "mail/response_lines.h"

class TIdIOHandlerStack;

// The lines of one dot-terminated response, read from the connection:
// dot-unstuffed, ended by the "." line, failing with EIdReadTimeout when the
// server stalls within the response.
class TIdConnectionResponseLines : public TIdResponseLines {
public:
    explicit TIdConnectionResponseLines(TIdIOHandlerStack& handler) : handler_(handler) {}

    bool ReadLine(QByteArray& line, LineMode mode) override;
    // Reads and drops whatever is left of the response.
    void Drain();

private:
    TIdIOHandlerStack& handler_;
    bool ended_ = false;
};
