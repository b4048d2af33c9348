#pragma once

#include "mail/mail_message.h"

#include <QStringList>

// The lines the reader shows for a retrieved message: the lines of every
// text part in part order, or the message's own Body when no text part gave
// a line. Attachments are never shown.
QStringList readerText(const MailMessage& msg);
