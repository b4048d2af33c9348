#include "mail/reader_text.h"

QStringList readerText(const MailMessage& msg) {
    QStringList lines;
    for (const auto& part : msg.parts)
        if (const auto* text = dynamic_cast<const TextPart*>(part.get())) lines += text->body;
    return lines.isEmpty() ? msg.body : lines;
}
