/*
 * Lists every configured mailbox in turn on one connection, reporting each message as a row. For
 * each mailbox the settings are checked first. The session then runs connect and STAT, announces
 * the 2·count LIST and TOP commands up front, sends them message by message and ends with QUIT.
 * The reading flag is checked after each network step, so a cancel stops the pass between
 * commands.
 */
#include "reader/listing_pass.h"

#include "mail/date_parser.h"
#include "mail/socket_address.h"
#include "settings/catalogue_texts.h"
#include "reader/mailbox_connection.h"
#include "reader/message_summary.h"
#include "reader/reader_formats.h"

namespace {
constexpr qint64 NewMessageMinutes = 60;
}  // namespace

std::optional<QString> mailboxSettingsProblem(const MailboxEntry& mailbox, const LanguageCatalogue& catalogue,
                                              ServerNameRule serverNames) {
    using namespace Texts::Reader;
    if (mailbox.popServer.isEmpty()) return catalogue.text(Error1);
    // A single name is a mistake here, an IPv6 address without dots is none.
    const bool wellFormed = isAddressLiteral(mailbox.popServer) ||
                            (mailbox.popServer.contains(u'.') && !mailbox.popServer.contains(u'@'));
    if (serverNames == ServerNameRule::Dotted && !wellFormed) return catalogue.text(Error2);
    // Ports below 20 are refused along with anything past 65535.
    if (mailbox.port < 20 || mailbox.port > 65535) return catalogue.text(Error3);
    if (mailbox.login.isEmpty()) return catalogue.text(Error4Login);
    if (!mailbox.hasPassword()) return catalogue.text(Error4Password);
    return std::nullopt;
}

QString listingStatus(const ListingTotals& totals, bool anyRow, const LanguageCatalogue& catalogue) {
    using namespace Texts;
    if (!anyRow) return catalogue.text(Reader::Hint2);
    // Example: 1536 bytes in all is 1.5 KB, which rounds half to even to 2.
    return catalogue.text(Reader::Total) + QStringLiteral(": ") + QString::number(totals.messages) + u' ' +
           catalogue.text(Menu::Messages) + QStringLiteral(", ") +
           QString::number(roundHalfEven(double(totals.bytes) / 1024.0)) + QStringLiteral(" KB. ") +
           catalogue.text(Reader::Hint1);
}

ListingTotals ListingPass::run() {
    ListingTotals totals;
    const QStringList names = context_.settings.mailboxNames();
    runWithConnection(ReaderMode::Listing, [&](MailboxConnection& connection) {
        for (const QString& name : names) {
            processMessages();
            if (!state_.reading) continue;
            listMailbox(connection, name, totals);
        }
    });
    return totals;
}

void ListingPass::listMailbox(MailboxConnection& connection, const QString& name, ListingTotals& totals) {
    const MailboxEntry mailbox = context_.settings.mailbox(name, MailboxKeys::PortDefaultForReader);
    // A mailbox with bad settings is logged and skipped without setting the error state.
    if (const auto problem = mailboxSettingsProblem(mailbox, context_.catalogue)) {
        logWarning(name + u' ' + *problem);
        return;
    }
    Pop3Client& client = connection.client;
    attempt(name, [&] {
        connection.configure(mailbox);
        client.connect();
    });
    processMessages();
    if (!state_.reading || state_.error) return;
    logEvent(name, QStringLiteral("Connected"));

    int count = 0;
    attempt(name, [&] { count = client.messageCount(); });
    processMessages();
    // A refused STAT still leaves a session open: close it before the next mailbox.
    if (state_.error) closeMailbox(connection, name);
    if (!state_.reading || state_.error) return;

    logEvent(name, QStringLiteral("Check for new messages"));
    lastHourOnly_ = context_.settings.newMessagesRule() == NewMessagesRule::LastHour;
    // The STAT count is added before any message is listed, so it stands even when the only-new
    // rule or a failure stops the mailbox early.
    totals.messages += count;
    // Even indices are LIST and odd ones are TOP: indices 0 and 1 go to message 1, and indices 4
    // and 5 go to message 3.
    client.planCommands(2 * qint64(count), [](qint64 i) {
        const int number = int(i / 2 + 1);
        return i % 2 == 0 ? Pop3Client::listCommand(number) : Pop3Client::headerCommand(number);
    });
    for (qint64 number = 1; number <= count; ++number) {
        processMessages();
        if (!state_.reading || !listMessage(connection, name, int(number), totals)) break;
    }
    closeMailbox(connection, name);
}

bool ListingPass::listMessage(MailboxConnection& connection, const QString& name, int number,
                              ListingTotals& totals) {
    Pop3Client& client = connection.client;
    qint64 size = 0;
    attempt(name, [&] { size = client.messageSize(number); });
    processMessages();
    if (!state_.reading) return false;
    // A failed LIST skips only this message while the session is still usable.
    if (state_.error) return client.sessionUsable();
    // The size is counted as soon as LIST answers, even if TOP then fails or the date ends the
    // mailbox.
    totals.bytes += size;

    connection.message.clear();
    attempt(name, [&] { client.retrieveHeader(number, connection.message); });
    processMessages();
    if (!state_.reading) return false;
    if (state_.error) return client.sessionUsable();
    // The first message beyond the limit ends the mailbox, so no message numbered after it is
    // listed either.
    if (tooFarFromNow(connection.message.date)) return false;
    if (rowListed) rowListed(rowFor(connection, name, number, size));
    return true;
}

bool ListingPass::tooFarFromNow(const QDateTime& date) const {
    // Unseen mail is the check's business; the reader lists every message then.
    if (!lastHourOnly_) return false;
    // More than 60 whole minutes before now stops the mailbox, while exactly 60 still lists.
    return wholeMinutesBetween(date, context_.now()) > NewMessageMinutes;
}

ReaderRow ListingPass::rowFor(MailboxConnection& connection, const QString& name, int number, qint64 size) const {
    const MailMessage& message = connection.message;
    const MessageSummary summary = summaryOf(message);
    ReaderRow row;
    row.number = number;
    row.mailbox = name;
    row.subject = summary.subject;
    row.from = summary.from;
    row.size = sizeText(size);
    row.date = dateText(message.date);
    row.time = timeText(message.date);
    row.messageId = message.messageId;
    row.bytes = size;
    row.dateTime = message.date;
    return row;
}

void ListingPass::closeMailbox(MailboxConnection& connection, const QString& name) {
    connection.close();
    logEvent(name, QStringLiteral("Disconnected"));
}
