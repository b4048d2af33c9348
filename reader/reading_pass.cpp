/*
 * Reads one message in a single session. Both run overloads forward to read, which trims the
 * mailbox name, connects with that mailbox's settings, retrieves the message by number and builds
 * the caption and the text lines. Any failing step logs a warning and leaves the pass early, so
 * the result stays empty.
 */
#include "reader/reading_pass.h"

#include "settings/catalogue_texts.h"
#include "reader/failure_text.h"
#include "reader/mailbox_connection.h"
#include "reader/message_lines.h"
#include "reader/reader_formats.h"

ReadingResult ReadingPass::run(const ReaderRow& row) { return read(row.mailbox, row.number, &row); }

ReadingResult ReadingPass::run(const QString& mailbox, int number) { return read(mailbox, number, nullptr); }

ReadingResult ReadingPass::read(const QString& mailbox, int number, const ReaderRow* listed) {
    ReadingResult result;
    const QString name = mailbox.trimmed();
    runWithConnection(ReaderMode::Reading, [&](MailboxConnection& connection) {
        Pop3Client& client = connection.client;
        attempt(name, [&] {
            connection.configure(context_.settings.mailbox(name, MailboxKeys::PortDefaultForReader));
            client.connect();
        });
        if (state_.error) return;

        MailMessage& message = connection.message;
        bool retrieved = false;
        // Two failures are told apart here. A thrown MailError is logged by attempt. A server
        // refusal, where retrieve returns false, is logged below with the server's last reply and
        // the mailbox name.
        if (!attempt(name, [&] { retrieved = client.retrieve(number, message); })) return;
        if (!retrieved) {
            logWarning(failureText(client.lastReply().formattedText()) + QStringLiteral(" (") + name + u')');
            return;
        }
        // Two empty message IDs compare equal, so a message listed without one still passes.
        if (listed && message.messageId != listed->messageId) {
            logWarning(name + u' ' + context_.catalogue.text(Texts::Reader::NotAtNumber));
            return;
        }
        const QString date = listed ? listed->date : dateText(message.date);
        const QString time = listed ? listed->time : timeText(message.date);
        result.caption = client.host() + u' ' + date + u' ' + time + u' ' + message.from().address + u' ' +
                         context_.catalogue.text(Texts::Reader::Wrote) + u':';
        result.lines = messageLines(message, context_.catalogue);
    });
    return result;
}
