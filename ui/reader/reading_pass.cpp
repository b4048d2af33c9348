/*
 * Fetches one message by its number from a mailbox and turns it into a caption line plus text
 * lines. Both `run` overloads funnel into `read`; only the row overload passes the listed row,
 * which enables the Message-ID check and reuse of the row's date and time. Any failure logs a
 * warning or leaves an error and returns an empty result.
 */
#include "ui/reader/reading_pass.h"

#include "mail/reader_text.h"
#include "settings/catalogue_texts.h"
#include "ui/reader/mailbox_connection.h"
#include "ui/reader/reader_formats.h"

ReadingResult ReadingPass::run(const ReaderRow& row) { return read(row.mailbox, row.number, &row); }

ReadingResult ReadingPass::run(const QString& mailbox, int number) { return read(mailbox, number, nullptr); }

ReadingResult ReadingPass::read(const QString& mailbox, int number, const ReaderRow* listed) {
    ReadingResult result;
    const QString name = mailbox.trimmed();
    runWithConnection(ReaderMode::Reading, [&](MailboxConnection& connection) {
        TIdPOP3& client = connection.client;
        attempt([&] {
            connection.configure(context_.settings.mailbox(name, MailboxKeys::PortDefaultForReader));
            client.Connect();
        });
        // If the state holds an error after connecting, the pass stops and the result stays empty.
        if (state_.error) return;

        TIdMessage& message = connection.message;
        bool retrieved = false;
        if (!attempt([&] { retrieved = client.Retrieve(number, message); })) return;
        if (!retrieved) {
            logWarning(client.LastCmdResult.FormattedText());
            return;
        }
        // A different Message-ID means this number now holds another message than the one listed,
        // so nothing is shown.
        if (listed && message.MsgId != listed->messageId) {
            logWarning(name + u' ' + context_.catalogue.text(Texts::Reader::NotAtNumber));
            return;
        }
        // A listed row supplies its own date and time, so the caption matches the row the user
        // picked.
        const QString date = listed ? listed->date : dateText(message.Date);
        const QString time = listed ? listed->time : timeText(message.Date);
        result.caption = client.Host() + u' ' + date + u' ' + time + u' ' + message.From().Address + u' ' +
                         context_.catalogue.text(Texts::Reader::Wrote) + u':';
        result.lines = ReaderText(message);
    });
    return result;
}
