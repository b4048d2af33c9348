#pragma once

#include "mail/mail_message.h"
#include "settings/language_catalogue.h"

#include <QStringList>

// What the reader shows of a retrieved message: its text; a line saying the
// message was cut when it was longer than what is kept; then, after an empty
// line, a line per attachment with its name, media type and size, so that
// a reader knows the message carries files.
QStringList messageLines(const MailMessage& msg, const LanguageCatalogue& catalogue);
