#pragma once

#include "credentials/event_wait.h"
#include "settings/language_catalogue.h"

#include <QString>

// Mailbox passwords in the desktop keyring, through the Secret Service
// (GNOME Keyring, KWallet, KeePassXC): one entry per mailbox, under the
// service "Pendrake" and the mailbox's name without letter case (as the
// mailbox file matches names).
//
// Every request waits while the event loop runs: the windows stay alive, the
// keyring may ask the user to unlock it, and a request ends after
// TimeLimitMs or when the program quits. Failures are CredentialErrors:
// "The desktop keyring is not available" (no service, a locked keyring that
// takes nothing, no answer in time), and for read() the same with "it is
// locked or holds no password for this mailbox": a keyring whose unlock
// prompt is dismissed answers as one without the entry.
class PasswordKeyring {
public:
    static constexpr int TimeLimitMs = 60000;
    static inline const QString ServiceName = QStringLiteral("Pendrake");

    PasswordKeyring(const LanguageCatalogue& catalogue, EventWait& wait);

    int timeLimitMs = TimeLimitMs;

    QString read(const QString& mailbox);
    void write(const QString& mailbox, const QString& password);
    // Removing an entry that is not there succeeds.
    void remove(const QString& mailbox);

private:
    const LanguageCatalogue& catalogue_;
    EventWait& wait_;
};
