/*
 * Reads the lines of one response through the LineTransport until it reports the end. Once the end
 * is seen, it stops calling the transport.
 */
#include "mail/connection_response_lines.h"

#include "mail/line_transport.h"

bool ConnectionResponseLines::readLine(QByteArray& line, LineMode mode) {
    if (ended_) {
        line.clear();
        return false;
    }
    // ended_ stays set, so later calls return false without reading past the terminating line.
    ended_ = !handler_.readBodyLine(line, mode);
    return !ended_;
}

bool ConnectionResponseLines::drain(qsizetype maxBytes) {
    QByteArray line;
    qsizetype bytes = 0;
    while (readLine(line, LineMode::Binary))
        if ((bytes += line.size() + 2) > maxBytes) return false;
    return true;
}
