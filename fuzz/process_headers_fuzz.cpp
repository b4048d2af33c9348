#include "mail/mail_message.h"
#include "mail/undeclared_text.h"

#include <QByteArray>

// A whole header as read off the wire: lines split at LF, read as undeclared text, then every
// header field processed, value helpers included.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    MailMessage msg;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) msg.headers.append(undeclaredText(line));
    }
    msg.parseHeaders();
    msg.from();
    return 0;
}
