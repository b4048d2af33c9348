#pragma once

#include "mail/mail_message.h"
#include "settings/language_catalogue.h"

#include <QJsonObject>

// A retrieved message as the windowless modes print it: the header record
// with the display texts the reader would show, the parts in order, the
// message's own body lines and what the reader would show of it, in the
// catalogue's language.
QJsonObject messageJson(const MailMessage& msg, const LanguageCatalogue& catalogue);
