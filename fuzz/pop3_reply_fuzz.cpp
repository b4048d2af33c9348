#include "fuzz_input.h"
#include "mail/id_reply_pop3.h"

// Any text as the status lines of one POP3 reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList lines = FuzzText(data, size).split(u'\n');
    for (const QString& line : lines) TIdReplyPOP3::EndsReply(line);
    TIdReplyPOP3 reply;
    reply.SetReply(lines);
    reply.FormattedText();
    return 0;
}
