#include "mail/reader_text.h"

QStringList ReaderText(const TIdMessage& msg) {
    QStringList lines;
    for (const auto& part : msg.MessageParts)
        if (const auto* text = dynamic_cast<const TIdText*>(part.get())) lines += text->Body;
    return lines.isEmpty() ? msg.Body : lines;
}
