#pragma once

#include "settings/ini_file.h"
#include "settings/settings_store.h"

#include <QSet>
#include <QStringList>
#include <optional>

// The unique ids of the messages each mailbox held at its last check that
// counted unseen mail, so the next one can tell which messages are new.
// Seen.ini in the data folder, a section per mailbox: the server, port and
// login the list was taken from, and the ids. Each check replaces its
// mailbox's list by the ids present then, so the file never holds more than
// the mailboxes do; every write replaces the file atomically, private to the user.
class SeenIdStore {
public:
    explicit SeenIdStore(const QString& dataFolder);

    // The ids stored for the mailbox; none when there is no list for it: it
    // was never checked so, or its server, port or login changed since.
    std::optional<QSet<QString>> ids(const MailboxEntry& mailbox) const;
    // Throws IniFileError when the file cannot be written.
    void replace(const MailboxEntry& mailbox, const QStringList& ids);
    // Forgets the lists of every mailbox not named here (deleted, renamed, or
    // all of them once unseen mail is no longer counted). Writes only when
    // there is something to forget; throws IniFileError when refused.
    void keepOnly(const QStringList& mailboxes);

private:
    IniFile file_;
};
