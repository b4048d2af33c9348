/*
 * Checks which password MailboxSecrets hands out for a mailbox: the file's password by default,
 * the keyring's once passwordInKeyring is set, and a password command's output whenever one is
 * given.
 */
#include "credentials/credential_error.h"
#include "credentials/mailbox_secrets.h"
#include "support/exception_message.h"
#include "support/secret_service.h"

#include <gtest/gtest.h>

namespace {

// The command wins over the keyring, the keyring over the file.
TEST(MailboxSecrets, TakeTheCommandThenTheKeyringThenTheFile) {
    SecretService::inThisProcess();
    LanguageCatalogue catalogue;
    EventWait wait;
    PasswordKeyring(catalogue, wait).write("Work", "from the keyring");

    MailboxSecrets secrets(catalogue);
    MailboxEntry mailbox;
    mailbox.name = "Work";
    mailbox.password = "from the file";
    EXPECT_EQ(secrets.secretFor(mailbox), "from the file");
    mailbox.passwordInKeyring = true;
    EXPECT_EQ(secrets.secretFor(mailbox), "from the keyring");
    mailbox.passwordCommand = "echo from the command";
    EXPECT_EQ(secrets.secretFor(mailbox), "from the command");

    mailbox.passwordCommand.clear();
    // With the command gone and no keyring entry under this name, the lookup throws instead of
    // falling back to the file's password.
    mailbox.name = "Nowhere";
    EXPECT_EQ(messageOf<CredentialError>([&] { secrets.secretFor(mailbox); }),
              "The desktop keyring is not available: it is locked or holds no password for this mailbox");
}

}  // namespace
