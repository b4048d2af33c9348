#pragma once

#include "mail/mail_error.h"
#include "mail/mail_message.h"
#include "mail/response_lines.h"

// What one message keeps at most, so that no server can make a reader hold
// without bound: beyond the text or the parts limit the rest of the response
// is read and dropped, and the message is marked truncated; attachments go to
// files and count only as parts. A body longer than responseBytes, as an
// endless one, ends the reading with MessageTooLongError.
struct BodyLimits {
    qsizetype textCharacters = 8 * 1024 * 1024;  // text parts and Body lines, breaks included
    qsizetype parts = 10000;
    qint64 responseBytes = qint64(1) << 30;
};

class MessageTooLongError : public NetworkError {
public:
    MessageTooLongError() : NetworkError(QStringLiteral("Max message size exceeded.")) {}
};

// Reads the rest of a RETR response, after its header and the empty line
// that ends it, into the body half of `msg` (`Body`, `parts`,
// `isSinglePartMime`, `truncated`). The header fields must already be
// processed. Consumes the response up to and including its end marker, also
// when the body is not fully understood, so no later reply is taken from its
// lines. Throws when a line cannot be read, when the body is longer than the
// limit, when a uuencoded block uses an unknown scheme, and when an
// attachment's temporary file cannot be created; the parts completed before
// that stay in `msg`.
void readMessageBody(MailMessage& msg, ResponseLines& lines, const BodyLimits& limits = {});

// Reads a whole message (a file, a test's text) as an answer to RETR: header
// lines up to the empty line, the header processed, then the body when that
// empty line came. Header bytes without a declared charset read as undeclared text.
void readMessage(MailMessage& msg, ResponseLines& lines);
