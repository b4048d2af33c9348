#include "mail/mail_message.h"
#include "mail/response_lines.h"

#include <QByteArray>

// A whole header as read off the wire: 7-bit lines split at LF, then every
// header field processed, value helpers included.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    MailMessage msg;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) msg.headers.append(bytesAs7Bit(line));
    }
    msg.parseHeaders();
    msg.from();
    return 0;
}
