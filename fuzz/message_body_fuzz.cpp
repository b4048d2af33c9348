// Any bytes as a whole RETR response: header, then body extraction and the reader's text.
#include "mail/message_body.h"
#include "mail/reader_text.h"
#include "mail/stream_response_lines.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    StreamResponseLines lines(device);
    MailMessage msg;
    try {
        readMessage(msg, lines);
    } catch (const std::runtime_error&) {
        // A rejected uuencoded block or an attachment file that cannot be made.
    }
    readerText(msg);
    return 0;
}
