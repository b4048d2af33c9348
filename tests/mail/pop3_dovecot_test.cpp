#include "mail/id_exception.h"
#include "mail/id_message.h"
#include "mail/id_pop3.h"
#include "mail/id_ssl_openssl.h"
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
struct ReachableTls : TIdSSLIOHandlerSocketOpenSSL {
    using TIdSSLIOHandlerSocketOpenSSL::Socket;
};

// One Dovecot for the whole suite: a fresh start per test would dominate the run.
class Pop3DovecotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dovecot = new DovecotServer;
        dovecot->addUser("anna", "secret");
        dovecot->addUser("bert", "pässwort");
        dovecot->addUser("carl", "p?sswort");
            dovecot->start();
        for (int i = 0; i < 3; ++i) dovecot->deliver("anna", kMessage);
    }
    static void TearDownTestSuite() {
        delete dovecot;
        dovecot = nullptr;
    }

    void configure(quint16 port, bool ssl, const QString& login = "anna", const QString& password = "secret") {
        client.ResetForNextMailbox();
        client.SetHost(dovecot->host());
        client.SetPort(port);
        client.Username = login;
        client.Password = password;
        if (ssl) {
            client.SetIOHandler(&tls);
            client.SetUseTLS(TIdPOP3::TLSModeForMailbox(true, port));
        }
    }

    static DovecotServer* dovecot;
    TIdPOP3 client;
    ReachableTls tls;

    void SetUp() override {
        ASSERT_NE(dovecot, nullptr);
        tls.SSLOptions = TIdSSLOptions::ForMailboxes();
    }
};

DovecotServer* Pop3DovecotTest::dovecot = nullptr;

TEST_F(Pop3DovecotTest, PlainSessionCountsListsAndReads) {
    configure(DovecotServer::plainPort(), false);
    client.Connect();
    EXPECT_EQ(client.CheckMessages(), 3);
    EXPECT_EQ(client.RetrieveMsgSize(1), kMessage.size());
    TIdMessage msg;
    client.RetrieveHeader(2, msg);
    EXPECT_EQ(msg.Headers, QStringList({"From: Anna <anna@example.org>", "Subject: First", "Message-ID: <1@example.org>"}));
    EXPECT_EQ(msg.Subject, "First");
    ASSERT_TRUE(client.Retrieve(3, msg));
    EXPECT_EQ(msg.MsgId, "<1@example.org>");
    EXPECT_EQ(msg.Body, QStringList({"Hello there.", ".dotted line"}));
    EXPECT_FALSE(client.Retrieve(4, msg));
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
}

// Each secure way in (STLS on the plain port, TLS from the first byte on 995)
// logs in with a self-signed certificate, and the same transport serves one
// mailbox after the other.
TEST_F(Pop3DovecotTest, SecureSessionsAcceptSelfSignedCertificate) {
    for (const quint16 port : {DovecotServer::plainPort(), DovecotServer::implicitTlsPort(), DovecotServer::plainPort()}) {
        SCOPED_TRACE(port);
        configure(port, true);
        EXPECT_EQ(client.Port(), port);
        client.Connect();
        EXPECT_THROW(client.Connect(), EIdAlreadyConnected);
        EXPECT_FALSE(tls.PassThrough()) << "a second Connect leaves the session encrypted";
        EXPECT_EQ(client.CheckMessages(), 3);
        client.Disconnect();
    }
}

TEST_F(Pop3DovecotTest, WrongPasswordGivesTheServersText) {
    configure(DovecotServer::noStlsPort(), false, "anna", "wrong");
    try {
        client.Connect();
        FAIL() << "logged in with a wrong password";
    } catch (const EIdReplyPOP3Error& error) {
        EXPECT_EQ(error.message(), "Authentication failed.\r\n");
    }
    EXPECT_FALSE(client.Connected());
}

TEST_F(Pop3DovecotTest, SslMailboxWithoutStlsSendsNoPassword) {
    configure(DovecotServer::noStlsPort(), true);
    EXPECT_THROW(client.Connect(), EIdTLSClientTLSNegCmdFailed);
    EXPECT_FALSE(client.Connected());
    configure(DovecotServer::noStlsPort(), false);
    client.Connect();
    EXPECT_EQ(client.CheckMessages(), 3);
    client.Disconnect();
}

TEST_F(Pop3DovecotTest, DeleteTakesEffectAtQuit) {
    dovecot->deliver("bert", kMessage);
    dovecot->deliver("bert", kMessage);
    configure(DovecotServer::plainPort(), true, "bert", "pässwort");
    EXPECT_THROW(client.Connect(), EIdReplyPOP3Error) << "a non-ASCII password travels as \"?\"";
    dovecot->deliver("carl", kMessage);
    dovecot->deliver("carl", kMessage);
    configure(DovecotServer::plainPort(), true, "carl", "pässwort");
    client.Connect();
    EXPECT_TRUE(client.Delete(1));
    EXPECT_FALSE(client.Delete(7));
    EXPECT_EQ(dovecot->messageCount("carl"), 2);
    client.Disconnect();
    EXPECT_EQ(dovecot->messageCount("carl"), 1);
}

// A server that drops a TLS session without its close alert has closed the
// connection: Connected says so, and Disconnect then sends and raises nothing.
TEST_F(Pop3DovecotTest, TlsSessionDroppedWithoutCloseAlertIsClosed) {
    configure(DovecotServer::plainPort(), true);
    client.Connect();
    ::shutdown(tls.Socket(), SHUT_RD);  // every read now meets the end of the stream
    EXPECT_FALSE(client.Connected());
    EXPECT_NO_THROW(client.Disconnect());
}

// After the server ended the session, the socket's number is free for other
// files: closing the transport must not write the TLS close alert into them.
TEST_F(Pop3DovecotTest, ClosingAfterTheServerClosedWritesNowhere) {
    configure(DovecotServer::plainPort(), true);
    client.Connect();
    const int socket = tls.Socket();
    tls.WriteLn("QUIT");
    EXPECT_EQ(tls.ReadLnWait(), "+OK Logging out.");
    for (int i = 0; i < 200 && client.Connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(client.Connected());
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ASSERT_EQ(file.handle(), socket) << "the file reuses the socket's number";
    client.Disconnect();
    EXPECT_EQ(file.size(), 0);
}

}  // namespace
