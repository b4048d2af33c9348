#include "mail/connection_response_lines.h"

#include "mail/id_io_handler.h"

bool TIdConnectionResponseLines::ReadLine(QByteArray& line, LineMode mode) {
    if (ended_) {
        line.clear();
        return false;
    }
    ended_ = !handler_.ReadBodyLine(line, mode);
    return !ended_;
}

void TIdConnectionResponseLines::Drain() {
    QByteArray line;
    while (ReadLine(line, LineMode::Binary)) {
    }
}
