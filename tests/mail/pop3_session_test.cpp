#include "mail/id_exception.h"
#include "mail/id_message.h"
#include "mail/id_pop3.h"
#include "mail/id_ssl_openssl.h"
#include "support/exception_message.h"
#include "support/scripted_pop3_server.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Server = ScriptedPop3Server;

const Server::Step kGreeting = Server::Send("+OK ready\r\n");
const Server::Step kCapaPlain = Server::Reply("+OK\r\nUSER\r\n.\r\n");
const Server::Step kCapaStls = Server::Reply("+OK\r\nstls\r\n.\r\n");
const Server::Step kOk = Server::Reply("+OK\r\n");

// A client pointed at a scripted server, with short time-outs.
class Pop3SessionTest : public ::testing::Test {
protected:
    void connectTo(Server& server, bool ssl = false) {
        client.SetHost("127.0.0.1");
        client.SetPort(server.port());
        client.SetReadTimeout(300);
        client.Username = "anna";
        client.Password = "secret";
        if (ssl) {
            client.SetIOHandler(&tls);
            client.SetUseTLS(utUseExplicitTLS);
        }
        client.Connect();
    }
    // Logged in over a plain connection; `then` are the replies that follow PASS.
    std::unique_ptr<Server> loggedIn(QList<Server::Step> then) {
        auto server = std::make_unique<Server>(QList<Server::Step>{kGreeting, kCapaPlain, kOk, kOk} + then);
        connectTo(*server);
        return server;
    }

    TIdPOP3 client;
    TIdSSLIOHandlerSocketOpenSSL tls;
};

TEST_F(Pop3SessionTest, ConnectSendsCapaUserPass) {
    auto server = loggedIn({kOk});
    EXPECT_EQ(client.Capabilities, QStringList({"USER"}));
    client.Disconnect();
    EXPECT_EQ(server->receivedWhenDone(), QStringList({"CAPA", "USER anna", "PASS secret", "QUIT"}));
}

TEST_F(Pop3SessionTest, RefusedCapaIsNoError) {
    Server server({kGreeting, Server::Reply("-ERR unknown command\r\n"), kOk, kOk});
    connectTo(server);
    EXPECT_TRUE(client.Capabilities.isEmpty());
    client.Disconnect(false);
}

// Failures while connecting close without QUIT and carry the server's text.
TEST_F(Pop3SessionTest, ConnectFailures) {
    struct Case {
        QList<Server::Step> script;
        QString message;
    };
    const Case cases[] = {
        {{Server::Send("-ERR busy\r\n")}, "busy\r\n"},
        {{Server::Send("+OKx ready\r\n")}, "ready\r\n"},
        {{kGreeting, kCapaPlain, Server::Reply("-ERR [AUTH] no such user\r\n")}, "no such user\r\n"},
        {{kGreeting, kCapaPlain, kOk, Server::Reply("-ERR [AUTH] Invalid login\r\n")}, "Invalid login\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Server server(c.script);
        EXPECT_EQ(MessageOf<EIdReplyPOP3Error>([&] { connectTo(server); }), c.message);
        EXPECT_FALSE(client.Connected());
        EXPECT_FALSE(server.receivedWhenDone().contains("QUIT"));
    }
}

TEST_F(Pop3SessionTest, ContinuationGreetingWaitsForTheRest) {
    Server server({Server::Send("+OK-hello\r\n")});
    EXPECT_EQ(MessageOf<EIdReadTimeout>([&] { connectTo(server); }), "Read timed out.");
    Server joined({Server::Send("+OK-hello\r\n+OK world\r\n"), kCapaPlain, kOk, kOk});
    connectTo(joined);
    client.Disconnect(false);
}

TEST_F(Pop3SessionTest, StatVariants) {
    struct Case {
        QByteArray reply;
        int count;  // -1: a conversion error with `message`
        QString message;
    };
    const Case cases[] = {
        {"+OK\r\n", 0, ""},
        {"+OK 3 1200\r\n", 3, ""},
        {"+OK 3 1200 extra\r\n", 3, ""},
        {"+OK 3 5000000000\r\n", 3, ""},
        {"+OK 3000000000 1\r\n", -1, "'3000000000' is not a valid integer value"},
        {"+OK 3\r\n", -1, "'' is not a valid integer value"},
        {"+OK x 1\r\n", -1, "'x' is not a valid integer value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        auto server = loggedIn({Server::Reply(c.reply)});
        if (c.count >= 0) {
            EXPECT_EQ(client.CheckMessages(), c.count);
        } else {
            try {
                client.CheckMessages();
                ADD_FAILURE() << "no conversion error";
            } catch (const EIdException&) {
                ADD_FAILURE() << "a conversion error is no connection failure";
            } catch (const EConvertError& error) {
                EXPECT_EQ(error.message(), c.message);
            }
        }
        client.Disconnect(false);
    }
    auto server = loggedIn({Server::Reply("-ERR mailbox locked\r\n")});
    EXPECT_EQ(MessageOf<EIdReplyPOP3Error>([&] { client.CheckMessages(); }), "mailbox locked\r\n");
    EXPECT_TRUE(client.Connected()) << "a refused STAT leaves the connection open";
}

TEST_F(Pop3SessionTest, ListVariants) {
    const std::pair<QByteArray, int> cases[] = {
        {"+OK 1 2048\r\n", 2048}, {"+OK 1 2048 trailing\r\n", 2048}, {"+OK 1\r\n", -1}, {"+OK 1 big\r\n", -1},
        {"+OK\r\n", -1},
    };
    for (const auto& [reply, size] : cases) {
        auto server = loggedIn({Server::Reply(reply)});
        EXPECT_EQ(client.RetrieveMsgSize(1), size) << reply.toStdString();
        client.Disconnect(false);
        EXPECT_EQ(server->receivedWhenDone().last(), "LIST 1");
    }
    auto server = loggedIn({Server::Reply("-ERR no such message\r\n")});
    EXPECT_EQ(MessageOf<EIdReplyPOP3Error>([&] { client.RetrieveMsgSize(9); }), "no such message\r\n");
}

TEST_F(Pop3SessionTest, TopHeaderLines) {
    auto server = loggedIn({Server::Reply("+OK\r\nSubject: caf\xE9\r\n\r\n..Dotted: yes\r\n\r\n.\r\n"), kOk});
    TIdMessage msg;
    msg.Headers = {"left over"};
    EXPECT_TRUE(client.RetrieveHeader(4, msg));
    EXPECT_EQ(msg.Headers, QStringList({"Subject: caf" + QString(QChar(0xFFFD)), ".Dotted: yes"}));
    EXPECT_TRUE(client.Delete(4)) << "the next reply is still in step";
    EXPECT_EQ(server->received().mid(3), QStringList({"TOP 4 0", "DELE 4"}));
}

TEST_F(Pop3SessionTest, RetrieveHandsTheBodyOnAndStaysInStep) {
    auto server = loggedIn({
        Server::Reply("-ERR no such message\r\n"),
        Server::Reply("+OK\r\nSubject: hi\r\n\r\nbody line\r\n..dot\r\n.\r\n"),
        Server::Reply("+OK\r\nSubject: only a header\r\n.\r\n"),
        Server::Reply("-ERR gone\r\n"),
    });
    TIdMessage msg;
    msg.Headers = {"kept"};
    EXPECT_FALSE(client.Retrieve(9, msg));
    EXPECT_EQ(msg.Headers, QStringList({"kept"}));
    ASSERT_TRUE(client.Retrieve(1, msg));
    EXPECT_EQ(msg.Headers, QStringList({"Subject: hi"}));
    ASSERT_TRUE(client.Retrieve(2, msg));
    EXPECT_EQ(msg.Headers, QStringList({"Subject: only a header"}));
    EXPECT_FALSE(client.Delete(2));
}

TEST_F(Pop3SessionTest, DisconnectAfterThePeerClosedSendsNothing) {
    Server server({kGreeting, kCapaPlain, kOk, Server::Reply("+OK\r\n"), Server::Close(false)});
    connectTo(server);
    server.receivedWhenDone();
    EXPECT_NO_THROW(client.Disconnect());
    EXPECT_EQ(server.received(), QStringList({"CAPA", "USER anna", "PASS secret"}));
}

TEST_F(Pop3SessionTest, CommandsNeedATransport) {
    EXPECT_EQ(MessageOf<EIdNotConnected>([&] { client.CheckMessages(); }), "Not Connected");
}

// With SSL on, nothing secret travels in clear text.
TEST_F(Pop3SessionTest, StlsRefusedOrMissing) {
    const QList<Server::Step> scripts[] = {
        {kGreeting, kCapaPlain, kOk},
        {kGreeting, Server::Reply("-ERR no CAPA\r\n"), kOk},
        {kGreeting, Server::Reply("+OK\r\nSTLS \r\n.\r\n"), kOk},
        {kGreeting, kCapaStls, Server::Reply("-ERR not now\r\n"), kOk},
    };
    for (const auto& script : scripts) {
        Server server(script);
        EXPECT_EQ(MessageOf<EIdTLSClientTLSNegCmdFailed>([&] { connectTo(server, true); }),
                  "Start SSL negotiation command failed.");
        const QStringList sent = server.receivedWhenDone();
        EXPECT_EQ(sent.last(), "QUIT");
        EXPECT_FALSE(sent.contains("USER anna"));
        client.ResetForNextMailbox();
    }
}

// Bytes after "+OK" to STLS arrived before encryption; a server that answers
// the handshake in plain text, or closes instead, fails it. Either way: no QUIT, no USER.
TEST_F(Pop3SessionTest, StlsNegotiationFailures) {
    const QList<Server::Step> scripts[] = {
        {kGreeting, kCapaStls, Server::Reply("+OK begin TLS\r\n+OK injected\r\n")},
        {kGreeting, kCapaStls, Server::Reply("+OK begin TLS\r\n"), Server::Send("+OK plain text\r\n", 50)},
        {kGreeting, kCapaStls, Server::Step{true, 0, "+OK begin TLS\r\n", true}},
    };
    for (const auto& script : scripts) {
        Server server(script);
        EXPECT_EQ(MessageOf<EIdTLSClientTLSHandShakeFailed>([&] { connectTo(server, true); }), "SSL negotiation failed.");
        EXPECT_FALSE(client.Connected());
        const QStringList sent = server.receivedWhenDone();
        EXPECT_EQ(sent.mid(0, 2), QStringList({"CAPA", "STLS"}));
        EXPECT_FALSE(sent.contains("QUIT") || sent.contains("USER anna"));
        client.ResetForNextMailbox();
    }
}

// Implicit TLS starts the handshake before the greeting; a server that
// answers in plain text, or not at all, fails it within the read time-out.
TEST_F(Pop3SessionTest, ImplicitTlsHandshakeFailures) {
    const QList<Server::Step> scripts[] = {{kGreeting}, {}};
    for (const auto& script : scripts) {
        Server server(script);
        client.SetIOHandler(&tls);
        client.SetUseTLS(utUseImplicitTLS);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(MessageOf<EIdTLSClientTLSHandShakeFailed>([&] { connectTo(server); }), "SSL negotiation failed.");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_FALSE(client.Connected());
        client.ResetForNextMailbox();
    }
}

TEST_F(Pop3SessionTest, UseTlsSetterRules) {
    EXPECT_EQ(MessageOf<EIdTLSClientSSLIOHandlerRequred>([&] { client.SetUseTLS(utUseExplicitTLS); }),
              "SSL IOHandler is required for this setting");
    client.SetPort(995);
    client.SetIOHandler(&tls);
    client.SetUseTLS(utUseImplicitTLS);
    EXPECT_EQ(client.Port(), 995) << "implicit TLS keeps its port";
    client.SetUseTLS(utUseExplicitTLS);
    EXPECT_EQ(client.Port(), 110);
    client.SetPort(995);
    client.SetUseTLS(utUseExplicitTLS);
    EXPECT_EQ(client.Port(), 995) << "setting the same mode changes nothing";
    client.SetIOHandler(nullptr);
    EXPECT_EQ(client.UseTLS(), utNoTLSSupport);
    EXPECT_EQ(client.Port(), 110);

    const std::tuple<bool, quint16, TIdUseTLS> modes[] = {
        {false, 995, utNoTLSSupport}, {true, 995, utUseImplicitTLS}, {true, 110, utUseExplicitTLS}, {true, 1995, utUseExplicitTLS}};
    for (const auto& [ssl, port, mode] : modes) EXPECT_EQ(TIdPOP3::TLSModeForMailbox(ssl, port), mode);
}

// Whatever a failed mailbox left behind (TLS mode, transport, an open
// connection) is gone after ResetForNextMailbox.
TEST_F(Pop3SessionTest, ResetForNextMailboxAfterFailures) {
    {
        Server refusing({kGreeting, kCapaStls, Server::Reply("-ERR no\r\n")});
        EXPECT_THROW(connectTo(refusing, true), EIdTLSClientTLSNegCmdFailed);
    }
    client.ResetForNextMailbox();
    EXPECT_EQ(client.IOHandler(), nullptr);
    EXPECT_EQ(client.UseTLS(), utNoTLSSupport);

    // The TLS transport still holds the open connection of a mailbox whose STAT was refused.
    Server locked({kGreeting, kCapaStls, kOk, kOk, Server::Reply("-ERR locked\r\n")});
    client.SetIOHandler(&tls);
    connectTo(locked);
    EXPECT_THROW(client.CheckMessages(), EIdReplyPOP3Error);
    EXPECT_THROW(client.SetUseTLS(utUseExplicitTLS), EIdTLSClientCanNotSetWhileConnected);
    client.ResetForNextMailbox();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.UseTLS(), utNoTLSSupport);
    EXPECT_FALSE(locked.receivedWhenDone().contains("QUIT"));
}

}  // namespace
