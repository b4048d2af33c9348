/*
 * Picks a mailbox's secret from its password command first, then from the keyring, then from the
 * stored password. Command and keyring share one EventWait, so cancel() ends whichever of them is
 * waiting.
 */
#include "credentials/mailbox_secrets.h"

MailboxSecrets::MailboxSecrets(const LanguageCatalogue& catalogue)
    : command_(catalogue, wait_), keyring_(catalogue, wait_) {}

QString MailboxSecrets::secretFor(const MailboxEntry& mailbox) {
    if (!mailbox.passwordCommand.isEmpty()) return command_.firstLine(mailbox.passwordCommand);
    if (mailbox.passwordInKeyring) return keyring_.read(mailbox.name);
    return mailbox.password;
}
