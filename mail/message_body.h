#pragma once

#include "mail/mail_message.h"
#include "mail/response_lines.h"

// Reads the rest of a RETR response, after its header and the empty line
// that ends it, into the body half of `msg` (`Body`, `parts`,
// `isSinglePartMime`). The header fields must already be processed.
// Consumes the response up to and including its end marker, also when the
// body is not fully understood, so no later reply is taken from its lines.
// Throws when a line cannot be read, when a uuencoded block uses an unknown
// scheme, and when an attachment's temporary file cannot be created; the
// parts completed before that stay in `msg`.
void readMessageBody(MailMessage& msg, ResponseLines& lines);
