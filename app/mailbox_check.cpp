/*
 * Checks one POP3 mailbox in stages: the settings and reachability are vetted, then the client
 * connects, STAT gives the count, and the new-message rule may refine it by header dates or by
 * comparing UIDL ids with the stored seen list. Each stage catches its own exceptions and turns
 * them into a readable failure, and the stage that failed decides the balloon line. Checks run
 * side by side share the seen-id store, so every read and replace of it happens under one mutex.
 */
#include "app/mailbox_check.h"

#include "app/internet_connection.h"
#include "mail/date_parser.h"
#include "mail/mail_error.h"
#include "settings/catalogue_texts.h"
#include "reader/failure_text.h"
#include "reader/listing_pass.h"

namespace {
// In the last-hour rule, a message dated 59 whole minutes before now counts as new and one dated
// 60 does not.
constexpr int NewMessageMinutes = 60;

// The reason a step failed, as the tooltip and the command line show it.
QString reasonOf(const std::exception& error) {
    // Network errors carry their own text; any other exception falls back to its what() string.
    if (const auto* network = dynamic_cast<const NetworkError*>(&error)) return failureText(*network);
    return failureText(QString::fromStdString(error.what()));
}
}  // namespace

MailboxChecker::MailboxChecker(const Rules& rules, SeenIdStore& seen, const LanguageCatalogue& catalogue,
                               const Clock& clock)
    : rules_(rules), seen_(seen), catalogue_(catalogue), clock_(clock) {}

MailboxCheck MailboxChecker::check(MailboxConnection& connection, const MailboxEntry& mailbox) const {
    MailboxCheck check;
    check.name = mailbox.name;
    if (const auto problem = mailboxSettingsProblem(mailbox, catalogue_, ServerNameRule::Any)) {
        check.failure = *problem;
        return check;
    }
    // When offline, only loopback servers are tried; a remote one fails with the line left at
    // None, so the balloon says nothing of it.
    if (!rules_.online && !isLoopbackHost(mailbox.popServer)) {
        check.failure = catalogue_.text(Texts::Reader::Error5);
        return check;
    }
    Pop3Client& client = connection.client;
    try {
        connection.configure(mailbox);
        client.connect();
    } catch (const std::exception& error) {
        check.failure = reasonOf(error);
        // Only a failed connection or a count cut short shows "Connection error"; a failed STAT
        // below keeps the line at None.
        check.line = BalloonLine::ConnectionError;
        return check;
    }
    try {
        if (!client.connected()) throw NotConnectedError();
        check.messages = client.messageCount();
    } catch (const std::exception& error) {
        check.failure = reasonOf(error);
        return check;
    }
    try {
        countNew(connection, mailbox, check);
    } catch (const std::exception& error) {
        // A count cut short would say less than the server holds.
        check.failure = reasonOf(error);
        // With newMessages cleared, count() falls back to the STAT total still held in messages.
        check.newMessages.reset();
        check.unseen.clear();
        check.line = BalloonLine::ConnectionError;
        return check;
    }
    try {
        if (client.connected()) client.disconnect();
    } catch (const std::exception&) {
        // A failed goodbye changes nothing of what was counted.
    }
    check.line = BalloonLine::Count;
    return check;
}

void MailboxChecker::countNew(MailboxConnection& connection, const MailboxEntry& mailbox, MailboxCheck& check) const {
    switch (rules_.newMessages) {
    case NewMessagesRule::All:
        return;
    case NewMessagesRule::LastHour:
        check.newMessages = countLastHour(connection, *check.messages);
        return;
    case NewMessagesRule::Unseen:
        check.newMessages = countUnseen(connection, mailbox, check);
        // An empty result means the server gave no usable UIDL; the count then falls back to the
        // last hour, with a note saying so.
        if (check.newMessages) return;
        check.note = catalogue_.text(Texts::Tray::NoUidl);
        check.newMessages = countLastHour(connection, *check.messages);
        return;
    }
}

int MailboxChecker::countLastHour(MailboxConnection& connection, int messageCount) const {
    Pop3Client& client = connection.client;
    int count = 0;
    // Plans a header command for every message number from 1 through messageCount before reading
    // them; index 0 maps to message 1.
    client.planCommands(messageCount, [](qint64 i) { return Pop3Client::headerCommand(int(i + 1)); });
    for (qint64 n = 1; n <= messageCount; ++n) {
        try {
            client.retrieveHeader(int(n), connection.message);
        } catch (const NetworkError&) {
            // A message the server refuses is skipped, but a broken session rethrows so the caller
            // discards the partial count.
            if (!client.sessionUsable()) throw;
            continue;
        }
        const QDateTime& date = connection.message.date;
        // Undated messages never count; a Date 30 minutes before now adds one.
        if (date.isValid() && wholeMinutesBetween(date, clock_.now()) < NewMessageMinutes) ++count;
    }
    return count;
}

std::optional<int> MailboxChecker::countUnseen(MailboxConnection& connection, const MailboxEntry& mailbox,
                                               MailboxCheck& check) const {
    const std::optional<QList<UniqueId>> listing = connection.client.uniqueIds(*check.messages);
    if (!listing) return std::nullopt;
    // Without an earlier list everything present is the baseline: nothing is new yet.
    const std::optional<QSet<QString>> seen = [&] {
        const std::lock_guard lock(seenAccess_);
        return seen_.ids(mailbox);
    }();
    QStringList ids;
    QList<int> unseen;
    for (const UniqueId& message : *listing) {
        ids << message.id;
        if (seen && !seen->contains(message.id)) unseen << message.number;
    }
    // Only the last MaxSummaries unseen numbers get summaries; with 8 unseen, mid(3) keeps the
    // last five.
    check.unseen = summaries(connection, unseen.mid(std::max<qsizetype>(0, unseen.size() - MaxSummaries)));
    // ids holds every id now on the server, so the stored list is replaced whole and ids of
    // deleted messages drop out of it.
    if (rules_.remembersSeen) {
        try {
            const std::lock_guard lock(seenAccess_);
            seen_.replace(mailbox, ids);
        } catch (const IniFileError& error) {
            // Counted all the same; the next check will announce these messages again.
            check.note = error.message();
        }
    }
    return int(unseen.size());
}

QList<MessageSummary> MailboxChecker::summaries(MailboxConnection& connection, const QList<int>& numbers) const {
    Pop3Client& client = connection.client;
    QList<MessageSummary> result;
    client.planCommands(numbers.size(), [&numbers](qint64 i) { return Pop3Client::headerCommand(numbers[i]); });
    for (const int number : numbers) {
        try {
            client.retrieveHeader(number, connection.message);
        } catch (const NetworkError&) {
            // A message the server will not show still counts; a session cut
            // short (Quit among them) must not mark as seen what nobody was told of.
            if (!client.sessionUsable()) throw;
            continue;
        }
        result.append(summaryOf(connection.message));
    }
    return result;
}
