// A check of every kind of mailbox that keeps its password elsewhere than in
// MailBox.ini, against Dovecot and a real Secret Service; and the program's
// word when the keyring cannot give a password.
#include "app/check_pass.h"
#include "credentials/password_keyring.h"
#include "support/dovecot_server.h"
#include "support/secret_service.h"
#include "support/temp_data_dir.h"
#include "support/test_clock.h"
#include "support/oauth_token_server.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Every section uses port 995 with SSL and an empty Password, so the password must come from the
// keyring or command that `rest` names.
QByteArray section(const QByteArray& name, const QString& host, const QByteArray& login, const QByteArray& rest) {
    return "[" + name + "]\nPopServer=" + host.toLatin1() + "\nPort=995\nLogin=" + login + "\nPassword=\nSSL=1\n" + rest;
}

// The servers are built once and shared by every test. One message is delivered to the first login
// and two to the second, which the expected counts rely on.
class CredentialsDovecotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        servers = new DovecotWithTokens("keyring secret");
        servers->dovecot.deliver("anna", "Subject: Hi\r\n\r\nHello\r\n");
        for (int i = 0; i < 2; ++i) servers->dovecot.deliver("olga", "Subject: Hi\r\n\r\nHello\r\n");
    }
    static void TearDownTestSuite() { delete servers; }

    // Settings are read from and written to the temporary data folder alone.
    CredentialsDovecotTest() : settings(data.path(), data.path()) { internet.answer = true; }

    // Runs one manual check from a fresh start-up state and returns the balloon text, or a marker
    // when no balloon was shown.
    QString runManual(CheckPass& pass) {
        CheckState state = CheckState::atStartUp(settings, clock);
        const auto balloon = pass.run(state, CheckKind::Manual);
        return balloon ? balloon->text : QStringLiteral("(no balloon)");
    }
    // One reason per mailbox in report order, empty for each mailbox that succeeded.
    QStringList failures(const CheckPass& pass) const {
        QStringList reasons;
        for (const MailboxCheck& check : pass.lastReport().mailboxes) reasons << check.failure;
        return reasons;
    }
    // What the program prints in this mode for this data folder with this keyring.
    QByteArray runWith(const SecretService& keyring, QStringList mode) {
        // The child gets the keyring's environment, so it talks to that Secret Service and not the
        // desktop's.
        QProcess pendrake;
        pendrake.setProcessEnvironment(keyring.environment());
        pendrake.start(PENDRAKE_BINARY, mode << "--data-dir" << data.path());
        EXPECT_TRUE(pendrake.waitForFinished(60000));
        return pendrake.readAllStandardOutput();
    }

    static DovecotWithTokens* servers;
    TempDataDir data;
    SettingsStore settings;
    LanguageCatalogue catalogue;
    ManualClock clock;
    ScriptedInternet internet;
};

DovecotWithTokens* CredentialsDovecotTest::servers = nullptr;

TEST_F(CredentialsDovecotTest, PasswordsFromTheKeyringAndTokensFromACommand) {
    SecretService::inThisProcess();
    EventWait wait;
    // The password is stored under the section name "Keyring", so only that section finds it; "Not
    // in keyring" uses the same store but has no entry.
    PasswordKeyring(catalogue, wait).write("Keyring", "keyring secret");
    const QString host = servers->dovecot.host();
    data.write("MailBox.ini",
               section("Keyring", host, "anna", "PasswordStore=keyring\nAuth=plain\n") +
                   section("Gmail", host, "olga", "PasswordCommand=printf ya29.valid-token\nAuth=xoauth2\n") +
                   section("Outlook", host, "olga", "PasswordCommand=echo ya29.valid-token\nAuth=OAuthBearer\n") +
                   section("Expired", host, "olga", "PasswordCommand=echo ya29.expired-token\nAuth=xoauth2\n") +
                   section("Not in keyring", host, "anna", "PasswordStore=keyring\n") +
                   section("Failing helper", host, "olga", R"(PasswordCommand=sh -c "echo 'no refresh token' >&2; exit 1")"
                                                           "\nAuth=xoauth2\n") +
                   section("Odd", host, "anna", "PasswordCommand=echo keyring secret\nAuth=cram-md5\n"));
    CheckPass pass(settings, catalogue, clock, internet);
    // Balloon lines are joined by '\r' in the order of the MailBox.ini sections, and every failure
    // shows only as a connection error.
    EXPECT_EQ(runManual(pass), "Keyring: 1 message(s)\rGmail: 2 message(s)\rOutlook: 2 message(s)\r"
                               "Expired: Connection error\rNot in keyring: Connection error\r"
                               "Failing helper: Connection error\rOdd: Connection error");
    // The detailed reasons come from the report. The echo command works as well as printf, so a
    // trailing newline does not spoil the token, and a failing command's stderr becomes part of
    // its reason.
    EXPECT_EQ(failures(pass),
              (QStringList{"", "", "", "Authentication failed. The server refused the token (status 401)",
                           "The desktop keyring is not available: it is locked or holds no password for this mailbox",
                           "The password command failed: no refresh token", "Unknown sign-in method: cram-md5"}));
}

// No Secret Service at all, or a locked keyring whose prompt goes unanswered:
// the mailbox fails with the reason in the reader's log and in --check --json, and nothing waits.
TEST_F(CredentialsDovecotTest, AKeyringThatCannotAnswerIsNamedInTheLog) {
    data.write("MailBox.ini", section("Work", servers->dovecot.host(), "anna", "PasswordStore=keyring\n"));
    // With no Secret Service the reason has no detail. A locked keyring below gets the longer text
    // naming a lock or a missing password.
    const SecretService missing(SecretService::Kind::Missing);
    EXPECT_TRUE(runWith(missing, {"--list"}).contains("\"Warning: The desktop keyring is not available (Work)\""));
    EXPECT_TRUE(runWith(missing, {"--check", "--json"}).contains("\"error\": \"The desktop keyring is not available\""));

    SecretService locked;
    locked.lock();
    EXPECT_TRUE(runWith(locked, {"--list"}).contains(
        "\"Warning: The desktop keyring is not available: it is locked or holds no password for this mailbox (Work)\""));
}

}  // namespace
