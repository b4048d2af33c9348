#pragma once

#include "mail/mail_message.h"

#include <QStringList>

// The lines the reader shows for a retrieved message: the lines of its text
// parts in part order, or the message's own Body when no text part gave a
// line. Of a multipart/alternative only the best part is shown: its plain
// text when it has some, else its richest part (the last, by RFC 2046).
// HTML is shown as readable text, never as markup. The preambles of inner
// multiparts, attachments and parts of other kinds are not shown.
QStringList readerText(const MailMessage& msg);
