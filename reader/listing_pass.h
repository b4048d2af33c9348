#pragma once

#include <optional>

#include "reader/reader_pass.h"

// What the servers reported during a listing, not what was listed: every
// STAT count that was reached and every size LIST gave.
struct ListingTotals {
    qint64 messages = 0;
    qint64 bytes = 0;
};

// The listing pass: a session per mailbox, in file order, with STAT, then
// LIST n and TOP n 0 for every message; each message becomes a row.
class ListingPass : public ReaderPass {
public:
    using ReaderPass::ReaderPass;

    // Receives each row as it is listed.
    std::function<void(const ReaderRow&)> rowListed;

    // Runs while the reading flag stays set; a cleared flag skips what is left.
    ListingTotals run();

private:
    void listMailbox(MailboxConnection& connection, const QString& name, ListingTotals& totals);
    // LIST and TOP for one message, and its row. False when nothing more of the
    // mailbox is to be listed: cancelled, stopped by the only-new rule, or the
    // session cannot go on; nothing is sent for the numbers after it.
    bool listMessage(MailboxConnection& connection, const QString& name, int number, ListingTotals& totals);
    // Whether the only-new rule stops the mailbox at this message date.
    bool tooFarFromNow(const QDateTime& date) const;
    ReaderRow rowFor(MailboxConnection& connection, const QString& name, int number, qint64 size) const;
    void closeMailbox(MailboxConnection& connection, const QString& name);

    bool lastHourOnly_ = false;  // the only-new rule, read once per mailbox rather than per message
};

// Whether a server name must hold a "." and no "@", as the reader asks; the check takes any name.
enum class ServerNameRule { Dotted, Any };

// Why a mailbox cannot be contacted, or none: the first failed check of its settings.
std::optional<QString> mailboxSettingsProblem(const MailboxEntry& mailbox, const LanguageCatalogue& catalogue,
                                              ServerNameRule serverNames = ServerNameRule::Dotted);

// The status line after a listing: the totals and the reading hint, or "No new messages".
QString listingStatus(const ListingTotals& totals, bool anyRow, const LanguageCatalogue& catalogue);
