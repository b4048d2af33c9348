#pragma once

#include "credentials/event_wait.h"
#include "credentials/password_command.h"
#include "credentials/password_keyring.h"
#include "settings/settings_store.h"

// Where a pass gets a mailbox's password or token from.
class MailboxSecrets {
public:
    explicit MailboxSecrets(const LanguageCatalogue& catalogue);

    // The first output line of the mailbox's password command when it has
    // one; else its entry in the desktop keyring when it keeps it there; else
    // its Password. Throws CredentialError (see PasswordCommand, PasswordKeyring).
    QString secretFor(const MailboxEntry& mailbox);

    // Ends a wait for the keyring or the command at once (from a handler that runs meanwhile).
    void cancel() { wait_.cancel(); }

private:
    EventWait wait_;
    PasswordCommand command_;
    PasswordKeyring keyring_;
};
