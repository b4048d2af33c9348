#pragma once

#include "app/clock.h"
#include "settings/language_catalogue.h"
#include "settings/seen_id_store.h"
#include "settings/settings_store.h"
#include "reader/mailbox_connection.h"
#include "reader/message_summary.h"

#include <QList>
#include <QString>
#include <mutex>
#include <optional>

// What the balloon says of a mailbox: its count, "Connection error", or nothing.
enum class BalloonLine { Count, ConnectionError, None };

// How one mailbox fared in a check.
struct MailboxCheck {
    QString name;
    std::optional<int> messages;     // waiting on the server, as STAT counted them
    std::optional<int> newMessages;  // those counted as new, when only new mail is counted
    QString failure;                 // why it was not counted, as a person reads it; empty when it was
    QString note;                    // how it was counted, when not as the options say
    QList<MessageSummary> unseen;    // up to five of the unseen messages, the newest last
    BalloonLine line = BalloonLine::None;

    // The number the balloon and the tray icon show.
    int count() const { return newMessages.value_or(messages.value_or(0)); }
};

// Checks one mailbox on its own: connects, counts what the rule asks for and
// says goodbye. Nothing it does depends on the mailboxes checked before.
class MailboxChecker {
public:
    struct Rules {
        NewMessagesRule newMessages = NewMessagesRule::All;
        bool online = true;          // false: only servers on this machine are asked
        bool remembersSeen = true;   // false: unseen mail is counted, the stored lists stay as they are
    };

    MailboxChecker(const Rules& rules, SeenIdStore& seen, const LanguageCatalogue& catalogue, const Clock& clock);

    // A mailbox with settings missing, or out of reach without a network, is
    // not contacted; its check says why.
    MailboxCheck check(MailboxConnection& connection, const MailboxEntry& mailbox) const;

    static constexpr int MaxSummaries = 5;

private:
    // Sets newMessages (and the unseen senders and subjects) by the rule; throws when the count is cut short.
    void countNew(MailboxConnection& connection, const MailboxEntry& mailbox, MailboxCheck& check) const;
    // The messages dated less than an hour from now; fails when the session cannot go on to the last one.
    int countLastHour(MailboxConnection& connection, int messageCount) const;
    // The messages whose unique ids the last check did not see; none without a usable UIDL.
    std::optional<int> countUnseen(MailboxConnection& connection, const MailboxEntry& mailbox,
                                   MailboxCheck& check) const;
    // Sender and subject of each of these messages from its TOP header; skips those the server refuses,
    // fails when the session cannot go on.
    QList<MessageSummary> summaries(MailboxConnection& connection, const QList<int>& numbers) const;

    Rules rules_;
    SeenIdStore& seen_;
    mutable std::mutex seenAccess_;  // mailboxes are checked side by side, the lists live in one file
    const LanguageCatalogue& catalogue_;
    const Clock& clock_;
};
