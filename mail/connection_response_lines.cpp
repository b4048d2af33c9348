#include "mail/connection_response_lines.h"

#include "mail/line_transport.h"

bool ConnectionResponseLines::readLine(QByteArray& line, LineMode mode) {
    if (ended_) {
        line.clear();
        return false;
    }
    ended_ = !handler_.readBodyLine(line, mode);
    return !ended_;
}

void ConnectionResponseLines::drain() {
    QByteArray line;
    while (readLine(line, LineMode::Binary)) {
    }
}
