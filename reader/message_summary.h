#pragma once

#include <QString>

class MailMessage;

// A message's sender and subject as the reader lists them: through the display
// pass, the sender's address when the name comes out empty.
struct MessageSummary {
    QString from;
    QString subject;
};

MessageSummary summaryOf(const MailMessage& message);
