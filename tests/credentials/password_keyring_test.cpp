#include "credentials/credential_error.h"
#include "credentials/password_keyring.h"
#include "support/exception_message.h"
#include "support/secret_service.h"

#include <QElapsedTimer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class PasswordKeyringTest : public ::testing::Test {
protected:
    void SetUp() override { service = &SecretService::inThisProcess(); }

    SecretService* service = nullptr;
    LanguageCatalogue catalogue;
    EventWait wait;
    PasswordKeyring keyring{catalogue, wait};
};

TEST_F(PasswordKeyringTest, KeepsOnePasswordPerMailboxWhateverTheLetterCase) {
    keyring.write("Work", "pässwörd with spaces ");
    keyring.write("Home", "other");
    EXPECT_EQ(keyring.read("work"), "pässwörd with spaces ");
    keyring.write("WORK", "changed");
    EXPECT_EQ(keyring.read("Work"), "changed");
    EXPECT_EQ(keyring.read("Home"), "other");

    keyring.remove("Work");
    keyring.remove("Work");  // already gone: nothing to do
    EXPECT_EQ(messageOf<CredentialError>([&] { keyring.read("Work"); }),
              "The desktop keyring is not available: it is locked or holds no password for this mailbox");
    EXPECT_EQ(keyring.read("Home"), "other");
}

// A locked keyring whose unlock prompt is dismissed (the test bus has no
// prompter) reads and takes nothing, and says so at once. It stays locked:
// keep this the last keyring test of the program.
TEST_F(PasswordKeyringTest, ALockedKeyringIsNotAvailable) {
    keyring.write("Locked", "secret");
    service->lock();
    EXPECT_EQ(messageOf<CredentialError>([&] { keyring.read("Locked"); }),
              "The desktop keyring is not available: it is locked or holds no password for this mailbox");
    EXPECT_EQ(messageOf<CredentialError>([&] { keyring.write("Locked", "new"); }),
              "The desktop keyring is not available");
}

// A keyring daemon that takes a request and never answers, as one whose
// unlock prompt nobody answers: the wait ends at its time limit with the
// program's word while the interface goes on. A process keeps the first
// keyring it meets, so this test needs one of its own (as ctest runs it).
TEST(PasswordKeyringWait, AKeyringThatNeverAnswersEndsAtTheTimeLimit) {
    const SecretService silent(SecretService::Kind::Silent);
    qputenv("DBUS_SESSION_BUS_ADDRESS", silent.busAddress().toUtf8());
    LanguageCatalogue catalogue;
    EventWait wait;
    PasswordKeyring keyring(catalogue, wait);
    keyring.timeLimitMs = 1000;
    bool interfaceRan = false;
    QTimer::singleShot(100, [&] { interfaceRan = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(messageOf<CredentialError>([&] { keyring.read("Work"); }), "The desktop keyring is not available");
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_TRUE(interfaceRan) << "events are handled while the keyring is asked";
}

}  // namespace
