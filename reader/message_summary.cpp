/*
 * Takes the first From entry, or an empty one when there is none, and decodes its name and the
 * subject.
 */
#include "reader/message_summary.h"

#include "mail/mail_message.h"
#include "mail/mail_text.h"

MessageSummary summaryOf(const MailMessage& message) {
    const EmailAddress sender = message.fromList.value(0);
    const QString name = decodeMailText(sender.name);
    return {name.isEmpty() ? sender.address : name, decodeMailText(message.subject)};
}
