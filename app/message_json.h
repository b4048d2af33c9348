#pragma once

#include "mail/mail_message.h"

#include <QJsonObject>

// A retrieved message as the windowless modes print it: the header record
// with the display texts the reader would show, the parts in order, the
// message's own body lines and the text the reader would show.
QJsonObject messageJson(const MailMessage& msg);
