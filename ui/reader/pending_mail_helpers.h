#pragma once

// Stand-ins until the display pass and the reader's text lines land in mail/;
// this file goes when they do.

#include "mail/id_message.h"

inline QString DecodeMailText(const QString& text) { return text.trimmed(); }

inline QStringList ReaderTextLines(const TIdMessage& message) {
    QStringList lines;
    for (const auto& part : message.MessageParts)
        if (const auto* text = dynamic_cast<const TIdText*>(part.get())) lines += text->Body;
    return lines.isEmpty() ? message.Body : lines;
}
