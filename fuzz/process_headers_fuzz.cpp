#include "mail/id_message.h"
#include "mail/response_lines.h"

#include <QByteArray>

// A whole header as read off the wire: 7-bit lines split at LF, then every
// header field processed, value helpers included.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TIdMessage msg;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) msg.Headers.append(BytesAs7Bit(line));
    }
    msg.ProcessHeaders();
    msg.From();
    return 0;
}
