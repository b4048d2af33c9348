#include "mail/stream_response_lines.h"

#include <QIODevice>

bool StreamResponseLines::readLine(QByteArray& line, LineMode) {
    line.clear();
    if (ended_ || device_.atEnd()) {
        ended_ = true;
        return false;
    }
    // With every LF preceded by CR, text and binary lines both end at LF.
    line = device_.readLine();
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return true;
}
