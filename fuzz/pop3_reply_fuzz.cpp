#include "fuzz_input.h"
#include "mail/pop3_reply.h"

// Any text as the status lines of one POP3 reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = fuzzText(data, size).split(u'\n');
    for (const QString& line : lines) Pop3Reply::endsReply(line);
    Pop3Reply reply;
    reply.setReply(lines);
    reply.formattedText();
    return 0;
}
