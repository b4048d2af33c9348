#include "mail/message_body.h"

void ReadMessageBody(TIdMessage& msg, TIdResponseLines& lines) {
    QByteArray line;
    while (lines.ReadLine(line, TIdResponseLines::LineMode::Text)) msg.Body.append(BytesAs8Bit(line));
    if (!msg.Body.isEmpty() && msg.Body.last().isEmpty()) msg.Body.removeLast();
}
