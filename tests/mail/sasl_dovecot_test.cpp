// Every SASL login method against a real Dovecot: AUTH PLAIN with its
// passwd-file, XOAUTH2 and OAUTHBEARER with its oauth2 passdb asking a token
// server of the test's own.
#include "mail/mail_error.h"
#include "mail/pop3_client.h"
#include "mail/tls_transport.h"
#include "support/dovecot_server.h"
#include "support/exception_message.h"
#include "support/oauth_token_server.h"

#include <gtest/gtest.h>

namespace {

// The fixture shares one Dovecot and its token server across the whole suite, while each test gets
// its own Pop3Client and TlsTransport.
class SaslDovecotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The servers start once per suite, not once per test. The password given here is the one
        // the AUTH PLAIN case signs in with, and its non-ASCII letter makes the exact bytes of the
        // secret matter.
        servers = new DovecotWithTokens("pässword");
        // Each login gets exactly one message, so a successful sign-in makes countWith return "1".
        for (const char* login : {"anna", "olga"}) servers->dovecot.deliver(login, "Subject: Hi\r\n\r\nHello\r\n");
    }
    // The suite owns the servers, so deleting them here stops Dovecot and the token server once
    // every test has run.
    static void TearDownTestSuite() { delete servers; }

    // STAT after signing in, or the failure's message.
    QString countWith(LoginMethod method, const QString& login, const QString& secret, quint16 port, bool ssl) {
        // One client serves every call within a test, so it is reset before the next mailbox is
        // set up.
        client.resetForNextMailbox();
        client.setHost(servers->dovecot.host());
        client.setPort(port);
        client.setUsername(login);
        client.setPassword(secret);
        client.setLoginMethod(method);
        // Without ssl the transport is left as it is. With ssl, tlsModeForMailbox picks the mode
        // from the port, and the first test relies on this to cover both the plain port with TLS
        // and the implicit-TLS port.
        if (ssl) {
            tls.options = TlsOptions::forMailboxes();
            client.setTransport(&tls);
            client.setTlsMode(Pop3Client::tlsModeForMailbox(true, port));
        }
        // Only NetworkError is caught, and its message becomes the result, so callers compare a
        // success ("1") and a refusal as plain strings. Any other exception escapes and fails the
        // test.
        try {
            client.connect();
            const int count = client.messageCount();
            client.disconnect();
            return QString::number(count);
        } catch (const NetworkError& error) {
            return error.message();
        }
    }

    // This raw pointer is created in SetUpTestSuite and deleted in TearDownTestSuite.
    static DovecotWithTokens* servers;
    Pop3Client client;
    TlsTransport tls;
};

DovecotWithTokens* SaslDovecotTest::servers = nullptr;

TEST_F(SaslDovecotTest, EveryMethodSignsInOnLoopbackWithStlsAndWithTls) {
    const std::tuple<LoginMethod, QString, QString> logins[] = {
        {LoginMethod::Plain, "anna", "pässword"},
        {LoginMethod::XOAuth2, "olga", "ya29.valid-token"},
        {LoginMethod::OAuthBearer, "olga", "ya29.valid-token"},
    };
    // There are three ways to connect: the plain port without TLS, the plain port with TLS, and
    // the implicit-TLS port. With three methods that makes nine sign-ins in all.
    const std::pair<quint16, bool> ways[] = {
        {DovecotServer::plainPort(), false}, {DovecotServer::plainPort(), true}, {DovecotServer::implicitTlsPort(), true}};
    for (const auto& [method, login, secret] : logins)
        for (const auto& [port, ssl] : ways)
            EXPECT_EQ(countWith(method, login, secret, port, ssl), "1")
                << saslMechanismName(method).toStdString() << " port " << port << (ssl ? " SSL" : "");
}

TEST_F(SaslDovecotTest, RefusalsCarryTheServersWords) {
    // Read the count first, because earlier tests share the token server: the final check counts
    // only this test's requests.
    const int asked = servers->tokens.requests();
    // The XOAUTH2 and OAUTHBEARER refusals carry different status words, 401 and invalid_token,
    // taken from the server's error challenge for each mechanism.
    const std::tuple<LoginMethod, QString, QString, QString> refusals[] = {
        {LoginMethod::Plain, "anna", "wrong", "Authentication failed.\r\n"},
        {LoginMethod::XOAuth2, "olga", "ya29.expired-token",
         "Authentication failed.\r\nThe server refused the token (status 401).\r\n"},
        {LoginMethod::OAuthBearer, "olga", "ya29.expired-token",
         "Authentication failed.\r\nThe server refused the token (status invalid_token).\r\n"},
        // A valid token of another user.
        {LoginMethod::XOAuth2, "anna", "ya29.valid-token",
         "Authentication failed.\r\nThe server refused the token (status 401).\r\n"},
    };
    for (const auto& [method, login, secret, message] : refusals)
        EXPECT_EQ(countWith(method, login, secret, DovecotServer::implicitTlsPort(), true), message)
            << saslMechanismName(method).toStdString() << " " << secret.toStdString();
    // Three of the four refusals send a token. The AUTH PLAIN refusal never reaches the token
    // server, hence asked + 3.
    EXPECT_EQ(servers->tokens.requests(), asked + 3) << "each token was checked with the token server";
}

// Dovecot without an oauth2 passdb lists only PLAIN in its CAPA SASL line.
TEST(SaslDovecotWithoutTokens, AMechanismTheServerDoesNotOfferIsNamed) {
    // This server is local to the test and has only the passwd-file user, so it offers no oauth2
    // mechanism.
    DovecotServer dovecot;
    dovecot.addUser("anna", "secret");
    dovecot.start();
    Pop3Client client;
    client.setHost(dovecot.host());
    client.setUsername("anna");
    client.setPassword("ya29.valid-token");
    client.setLoginMethod(LoginMethod::XOAuth2);
    // The mechanism is checked against the CAPA SASL line before any credential is sent, and
    // messageOf returns the message of the exception that was thrown.
    EXPECT_EQ(messageOf<SaslNotOfferedError>([&] { client.connect(); }),
              "The server does not offer XOAUTH2 sign-in (its CAPA SASL line lacks it).");
    // A refused mechanism leaves the client disconnected.
    EXPECT_FALSE(client.connected());
}

}  // namespace
