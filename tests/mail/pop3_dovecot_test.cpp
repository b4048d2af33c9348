#include "mail/mail_error.h"
#include "mail/mail_message.h"
#include "mail/pop3_client.h"
#include "mail/tls_transport.h"
#include "support/dovecot_server.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <chrono>
#include <sys/socket.h>
#include <thread>

namespace {

const QByteArray kMessage =
    "From: Anna <anna@example.org>\r\n"
    "Subject: First\r\n"
    "Message-ID: <1@example.org>\r\n"
    "\r\n"
    "Hello there.\r\n"
    ".dotted line\r\n";

// The TLS transport with its socket in reach, for tests that end a connection the way a peer does.
struct ReachableTls : TlsTransport {
    using TlsTransport::socket;
};

// One Dovecot for the whole suite: a fresh start per test would dominate the run.
class Pop3DovecotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dovecot = new DovecotServer;
        dovecot->addUser("anna", "secret");
        dovecot->addUser("bert", "pässwort");
        dovecot->addUser("carl", "p?sswort");
        dovecot->addUser("jörg", "pässwörd");
        dovecot->start();
        for (int i = 0; i < 3; ++i) dovecot->deliver("anna", kMessage);
    }
    static void TearDownTestSuite() {
        delete dovecot;
        dovecot = nullptr;
    }

    void configure(quint16 port, bool ssl, const QString& login = "anna", const QString& password = "secret") {
        client.resetForNextMailbox();
        client.setHost(dovecot->host());
        client.setPort(port);
        client.setUsername(login);
        client.setPassword(password);
        if (ssl) {
            client.setTransport(&tls);
            client.setTlsMode(Pop3Client::tlsModeForMailbox(true, port));
        }
    }

    static DovecotServer* dovecot;
    Pop3Client client;
    ReachableTls tls;

    void SetUp() override {
        ASSERT_NE(dovecot, nullptr);
        tls.options = TlsOptions::forMailboxes();
    }
};

DovecotServer* Pop3DovecotTest::dovecot = nullptr;

TEST_F(Pop3DovecotTest, PlainSessionCountsListsAndReads) {
    configure(DovecotServer::plainPort(), false);
    client.connect();
    EXPECT_EQ(client.messageCount(), 3);
    EXPECT_EQ(client.messageSize(1), kMessage.size());
    MailMessage msg;
    client.retrieveHeader(2, msg);
    EXPECT_EQ(msg.headers, QStringList({"From: Anna <anna@example.org>", "Subject: First", "Message-ID: <1@example.org>"}));
    EXPECT_EQ(msg.subject, "First");
    ASSERT_TRUE(client.retrieve(3, msg));
    EXPECT_EQ(msg.messageId, "<1@example.org>");
    EXPECT_EQ(msg.body, QStringList({"Hello there.", ".dotted line"}));
    EXPECT_FALSE(client.retrieve(4, msg));
    client.disconnect();
    EXPECT_FALSE(client.connected());
}

// Each secure way in (STLS on the plain port, TLS from the first byte on 995)
// logs in with a self-signed certificate, and the same transport serves one
// mailbox after the other.
TEST_F(Pop3DovecotTest, SecureSessionsAcceptSelfSignedCertificate) {
    for (const quint16 port : {DovecotServer::plainPort(), DovecotServer::implicitTlsPort(), DovecotServer::plainPort()}) {
        SCOPED_TRACE(port);
        configure(port, true);
        EXPECT_EQ(client.port(), port);
        client.connect();
        EXPECT_THROW(client.connect(), AlreadyConnectedError);
        EXPECT_FALSE(tls.passThrough()) << "a second Connect leaves the session encrypted";
        EXPECT_EQ(client.messageCount(), 3);
        client.disconnect();
    }
}

TEST_F(Pop3DovecotTest, WrongPasswordGivesTheServersText) {
    configure(DovecotServer::noStlsPort(), false, "anna", "wrong");
    try {
        client.connect();
        FAIL() << "logged in with a wrong password";
    } catch (const ReplyError& error) {
        EXPECT_EQ(error.message(), "Authentication failed.\r\n");
    }
    EXPECT_FALSE(client.connected());
}

TEST_F(Pop3DovecotTest, SslMailboxWithoutStlsSendsNoPassword) {
    configure(DovecotServer::noStlsPort(), true);
    EXPECT_THROW(client.connect(), StlsRefusedError);
    EXPECT_FALSE(client.connected());
    configure(DovecotServer::noStlsPort(), false);
    client.connect();
    EXPECT_EQ(client.messageCount(), 3);
    client.disconnect();
}

// User names and passwords travel in UTF-8, as Dovecot expects them; none
// of their characters becomes "?".
TEST_F(Pop3DovecotTest, NonAsciiCredentialsTravelInUtf8) {
    const std::pair<QString, QString> logins[] = {{"bert", "pässwort"}, {"jörg", "pässwörd"}};
    for (const auto& [login, password] : logins) {
        SCOPED_TRACE(login.toStdString());
        configure(DovecotServer::plainPort(), true, login, password);
        client.connect();
        EXPECT_EQ(client.messageCount(), 0);
        client.disconnect();
    }
    configure(DovecotServer::plainPort(), true, "carl", "pässwort");
    EXPECT_THROW(client.connect(), ReplyError) << "carl's password is p?sswort";
}

TEST_F(Pop3DovecotTest, DeleteTakesEffectAtQuit) {
    dovecot->deliver("carl", kMessage);
    dovecot->deliver("carl", kMessage);
    configure(DovecotServer::plainPort(), true, "carl", "p?sswort");
    client.connect();
    EXPECT_TRUE(client.deleteMessage(1));
    EXPECT_FALSE(client.deleteMessage(7));
    EXPECT_EQ(dovecot->messageCount("carl"), 2);
    client.disconnect();
    EXPECT_EQ(dovecot->messageCount("carl"), 1);
}

// A server that drops a TLS session without its close alert has closed the
// connection: connected() says so, and disconnect() then sends and raises nothing.
TEST_F(Pop3DovecotTest, TlsSessionDroppedWithoutCloseAlertIsClosed) {
    configure(DovecotServer::plainPort(), true);
    client.connect();
    ::shutdown(tls.socket(), SHUT_RD);  // every read now meets the end of the stream
    EXPECT_FALSE(client.connected());
    EXPECT_NO_THROW(client.disconnect());
}

// After the server ended the session, the socket's number is free for other
// files: closing the transport must not write the TLS close alert into them.
TEST_F(Pop3DovecotTest, ClosingAfterTheServerClosedWritesNowhere) {
    configure(DovecotServer::plainPort(), true);
    client.connect();
    const int socket = tls.socket();
    tls.writeLine("QUIT");
    EXPECT_EQ(tls.readStatusLine(), "+OK Logging out.");
    for (int i = 0; i < 200 && client.connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(client.connected());
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.handle(), socket) << "the file reuses the socket's number";
    client.disconnect();
    EXPECT_EQ(file.size(), 0);
}

}  // namespace
