/*
 * Drives Pop3Client against ScriptedPop3Server, a local server that plays a list of steps and
 * records the commands it gets. The fixture points the client at the server with a 300 ms read
 * time-out and fixed credentials, optionally over TLS. loggedIn also plays the greeting, CAPA,
 * USER and PASS answers first, so each test scripts only what follows login. Most checks compare
 * the commands the server received, to prove what was or was not sent: QUIT, USER, or a secret.
 */
#include "mail/mail_error.h"
#include "mail/mail_message.h"
#include "mail/pop3_client.h"
#include "mail/tls_transport.h"
#include "support/exception_message.h"
#include "support/scripted_pop3_server.h"

#include <QNetworkInterface>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using Server = ScriptedPop3Server;

// The greeting is a send step, which the server pushes on connect; the other constants are reply
// steps, which answer the client's commands in order.
const Server::Step kGreeting = Server::send("+OK ready\r\n");
// A CAPA listing that offers only USER, which capabilities() hands back as ["USER"].
const Server::Step kCapaPlain = Server::reply("+OK\r\nUSER\r\n.\r\n");
// Lower case on purpose: the client still sends STLS after this listing, while "STLS " with a
// trailing blank does not count.
const Server::Step kCapaStls = Server::reply("+OK\r\nstls\r\n.\r\n");
const Server::Step kOk = Server::reply("+OK\r\n");
// Advertising PIPELINING lets the client send planned commands before their replies arrive.
const Server::Step kCapaPipelining = Server::reply("+OK\r\nUSER\r\nPIPELINING\r\n.\r\n");

// A client pointed at a scripted server, with short time-outs.
class Pop3SessionTest : public ::testing::Test {
protected:
    // The short read time-out keeps the cases that wait for a reply that never comes under a
    // second.
    void connectTo(Server& server, bool ssl = false) {
        client.setHost("127.0.0.1");
        client.setPort(server.port());
        client.setReadTimeout(300);
        client.setUsername("anna");
        client.setPassword("secret");
        if (ssl) {
            // The transport has to be set before the mode, because setTlsMode raises
            // TlsTransportRequiredError without one.
            client.setTransport(&tls);
            client.setTlsMode(TlsMode::Explicit);
        }
        client.connect();
    }
    // Logged in over a plain connection; `then` are the replies that follow PASS.
    std::unique_ptr<Server> loggedIn(QList<Server::Step> then) {
        // Step order matters: greeting, CAPA listing, USER reply, PASS reply, then the caller's
        // replies for the commands under test.
        auto server = std::make_unique<Server>(QList<Server::Step>{kGreeting, kCapaPlain, kOk, kOk} + then);
        connectTo(*server);
        return server;
    }

    // Shared by every iteration of a looping test, so loops end each pass with disconnect(false)
    // or resetForNextMailbox before connecting again.
    Pop3Client client;
    TlsTransport tls;
};

TEST_F(Pop3SessionTest, ConnectSendsCapaUserPass) {
    auto server = loggedIn({kOk});
    EXPECT_EQ(client.capabilities(), QStringList({"USER"}));
    client.disconnect();
    // disconnect() with no argument ends with QUIT. disconnect(false) sends none, as the
    // pipelining case's command list shows.
    EXPECT_EQ(server->receivedWhenDone(), QStringList({"CAPA", "USER anna", "PASS secret", "QUIT"}));
}

TEST_F(Pop3SessionTest, RefusedCapaIsNoError) {
    // CAPA is refused, yet login goes on with USER and PASS, and capabilities() is left empty.
    Server server({kGreeting, Server::reply("-ERR unknown command\r\n"), kOk, kOk});
    connectTo(server);
    EXPECT_TRUE(client.capabilities().isEmpty());
    client.disconnect(false);
}

// Failures while connecting close without QUIT and carry the server's text.
TEST_F(Pop3SessionTest, ConnectFailures) {
    struct Case {
        QList<Server::Step> script;
        QString message;
    };
    // A refused greeting, a malformed one ("+OKx"), a refused USER and a refused PASS. Each
    // message is the reply text with any [AUTH] code taken off and a CRLF added.
    const Case cases[] = {
        {{Server::send("-ERR busy\r\n")}, "busy\r\n"},
        {{Server::send("+OKx ready\r\n")}, "ready\r\n"},
        {{kGreeting, kCapaPlain, Server::reply("-ERR [AUTH] no such user\r\n")}, "no such user\r\n"},
        {{kGreeting, kCapaPlain, kOk, Server::reply("-ERR [AUTH] Invalid login\r\n")}, "Invalid login\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Server server(c.script);
        // messageOf runs the call and returns the message of the named error it raised, or
        // "(nothing raised)" if it raised none.
        EXPECT_EQ(messageOf<ReplyError>([&] { connectTo(server); }), c.message);
        EXPECT_FALSE(client.connected());
        EXPECT_FALSE(server.receivedWhenDone().contains("QUIT"));
    }
}

TEST_F(Pop3SessionTest, ContinuationGreetingWaitsForTheRest) {
    // "+OK-hello" is a continuation line, so the client keeps waiting for the rest and gives up
    // after the 300 ms time-out.
    Server server({Server::send("+OK-hello\r\n")});
    EXPECT_EQ(messageOf<ReadTimeoutError>([&] { connectTo(server); }), "Read timed out.");
    // In the second server the "+OK world" line closes the greeting, so the same client connects
    // and logs in.
    Server joined({Server::send("+OK-hello\r\n+OK world\r\n"), kCapaPlain, kOk, kOk});
    connectTo(joined);
    client.disconnect(false);
}

// A count or size that is not a decimal integer from 0 is a protocol error,
// never a number: a negative count must not be added to anything.
TEST_F(Pop3SessionTest, StatVariants) {
    struct Case {
        QByteArray reply;
        int count;  // -1: an invalid reply naming `text`
        QString text;
    };
    // Worked cases. A bare "+OK" counts as 0 and words past the size are ignored. A size of
    // 5000000000 is accepted because only the count is returned, and 2147483647 fits an int.
    // 3000000000 does not fit and is quoted in the error. A missing size quotes an empty string.
    const Case cases[] = {
        {"+OK\r\n", 0, ""},
        {"+OK 3 1200\r\n", 3, ""},
        {"+OK 3 1200 extra\r\n", 3, ""},
        {"+OK 3 5000000000\r\n", 3, ""},
        {"+OK 2147483647 0\r\n", 2147483647, ""},
        {"+OK 3000000000 1\r\n", -1, "3000000000"},
        {"+OK -3 100\r\n", -1, "-3"},
        {"+OK 3 -100\r\n", -1, "-100"},
        {"+OK 3\r\n", -1, ""},
        {"+OK x 1\r\n", -1, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        // A fresh server and login per case, so a failure in one case cannot leave replies out of
        // step for the next.
        auto server = loggedIn({Server::reply(c.reply)});
        if (c.count >= 0)
            EXPECT_EQ(client.messageCount(), c.count);
        else
            EXPECT_EQ(messageOf<InvalidReplyError>([&] { client.messageCount(); }),
                      "Invalid reply: '" + c.text + "' is not a valid integer value");
        client.disconnect(false);
    }
    auto server = loggedIn({Server::reply("-ERR mailbox locked\r\n")});
    EXPECT_EQ(messageOf<ReplyError>([&] { client.messageCount(); }), "mailbox locked\r\n");
    // An -ERR reply raises ReplyError but, unlike a bad number, keeps the session.
    EXPECT_TRUE(client.connected()) << "a refused STAT leaves the connection open";
}

TEST_F(Pop3SessionTest, ListVariants) {
    // A size past 32 bits (3000000000) is returned as a qint64. A missing, non-numeric or negative
    // size, or a reply with no fields, raises InvalidReplyError.
    const std::pair<QByteArray, qint64> cases[] = {
        {"+OK 1 2048\r\n", 2048}, {"+OK 1 2048 trailing\r\n", 2048}, {"+OK 1 3000000000\r\n", 3000000000},
        {"+OK 1\r\n", -1},        {"+OK 1 big\r\n", -1},            {"+OK 1 -5\r\n", -1},
        {"+OK\r\n", -1},
    };
    for (const auto& [reply, size] : cases) {
        SCOPED_TRACE(reply.toStdString());
        auto server = loggedIn({Server::reply(reply)});
        if (size >= 0) EXPECT_EQ(client.messageSize(1), size);
        else EXPECT_THROW(client.messageSize(1), InvalidReplyError);
        client.disconnect(false);
        // Whatever the outcome, the command that went out is "LIST 1".
        EXPECT_EQ(server->receivedWhenDone().last(), "LIST 1");
    }
    auto server = loggedIn({Server::reply("-ERR no such message\r\n")});
    EXPECT_EQ(messageOf<ReplyError>([&] { client.messageSize(9); }), "no such message\r\n");
}

// A reply longer than any real server sends ends with a message instead of
// filling memory: the session cannot go on, nothing secret was sent.
TEST_F(Pop3SessionTest, EndlessRepliesWhileConnectingAreCutOff) {
    // One line of 16000 bytes plus CRLF, repeated endlessly in the third case.
    const QByteArray longLine = QByteArray(16000, 'a') + "\r\n";
    const struct {
        const char* name;
        QList<Server::Step> script;
    } cases[] = {
        {"continuation lines", {Server::endlessly("+OK-more\r\n", false)}},
        {"capability lines", {kGreeting, Server::reply("+OK\r\n"), Server::endlessly("STLS\r\n", false)}},
        {"long capability lines", {kGreeting, Server::reply("+OK\r\n"), Server::endlessly(longLine, false)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server server(c.script);
        EXPECT_EQ(messageOf<ReplyTooLongError>([&] { connectTo(server); }), "Max reply length exceeded.");
        EXPECT_FALSE(client.connected());
        // Cut off before USER, so the username and password never reach the server.
        EXPECT_FALSE(server.receivedWhenDone().contains("USER anna"));
    }
}

// A header beyond 1 MB ends that message with an error; the rest of the reply
// is read, so the session goes on in step. A reply that never ends closes it.
TEST_F(Pop3SessionTest, HeaderBeyondItsLimit) {
    // Each line is 10 + 16000 + 2 = 16012 bytes. 1048576 / 16012 gives 65 copies, 1040780 bytes,
    // just under 1 MB; one line more makes 1056792 bytes, over it.
    const QByteArray line = "X-Filler: " + QByteArray(16000, 'h') + "\r\n";
    const QByteArray justUnder = line.repeated(1024 * 1024 / line.size());
    auto server = loggedIn({Server::reply("+OK\r\n" + justUnder + ".\r\n"),
                            Server::reply("+OK\r\n" + justUnder + line + "Subject: late\r\n.\r\n"), kOk});
    MailMessage msg;
    EXPECT_TRUE(client.retrieveHeader(1, msg));
    // One header per line: 65 entries, counted by the newlines.
    EXPECT_EQ(msg.headers.size(), justUnder.count('\n'));
    EXPECT_EQ(messageOf<HeaderTooLongError>([&] { client.retrieveHeader(2, msg); }), "Max header length exceeded.");
    // On the limit error the message keeps no partial header.
    EXPECT_TRUE(msg.headers.isEmpty());
    // DELE gets its own +OK, proving the rest of message 2's reply was read and dropped.
    EXPECT_TRUE(client.deleteMessage(2)) << "the next reply is still in step";
    client.disconnect(false);

    // The header lines never end, so the reply itself passes its limit; that error closes the
    // connection.
    auto endless = loggedIn({Server::reply("+OK\r\n"), Server::endlessly(line, false)});
    EXPECT_EQ(messageOf<ReplyTooLongError>([&] { client.retrieveHeader(1, msg); }), "Max reply length exceeded.");
    EXPECT_FALSE(client.connected());
}

// After 20 refused commands in a row the session is not worth going on with;
// an accepted one in between starts the count again.
TEST_F(Pop3SessionTest, TwentyRefusalsInARowEndTheSession) {
    // 19 refusals, one accepted LIST, then refusals for every later command.
    QList<Server::Step> script(19, Server::reply("-ERR no\r\n"));
    script << Server::reply("+OK 1 5\r\n") << Server::endlessly("-ERR no\r\n");
    auto server = loggedIn(script);
    for (int n = 1; n <= 19; ++n) EXPECT_THROW(client.messageSize(n), ReplyError) << n;
    EXPECT_EQ(client.messageSize(20), 5);
    // The accepted LIST restarted the count, so 19 more refusals still leave the session usable.
    for (int n = 21; n <= 39; ++n) EXPECT_THROW(client.messageSize(n), ReplyError) << n;
    EXPECT_TRUE(client.sessionUsable());
    // The 40th command is the 20th refusal in a row. The session becomes unusable, but the
    // connection stays open.
    EXPECT_EQ(messageOf<TooManyRefusalsError>([&] { client.messageSize(40); }),
              "The server refused 20 commands in a row.");
    EXPECT_FALSE(client.sessionUsable());
    EXPECT_TRUE(client.connected());
}

// A listing is taken only when it tells every message apart: any line that
// breaks the rules makes it none, and the rest is read so the session goes on.
TEST_F(Pop3SessionTest, UniqueIdListings) {
    // 70 characters is the longest id taken; the 71-character case adds one "x".
    const QByteArray id70(70, 'i');
    const struct {
        const char* name;
        QByteArray listing;  // the lines between "+OK" and "."
        std::optional<QList<UniqueId>> ids;
    } cases[] = {
        {"printable ids", "1 whqtswO00WBw418f9t5JxYwZ\r\n2 a!~[]=;x\r\n3 " + id70 + "\r\n",
         QList<UniqueId>{{1, "whqtswO00WBw418f9t5JxYwZ"}, {2, "a!~[]=;x"}, {3, QString(id70)}}},
        {"in any order, blanks around", "  3 c \r\n1 a\r\n2 b\r\n", QList<UniqueId>{{3, "c"}, {1, "a"}, {2, "b"}}},
        {"an id of 71 characters", "1 a\r\n2 b\r\n3 " + id70 + "x\r\n", std::nullopt},
        {"a blank in the id", "1 a\r\n2 b c\r\n3 d\r\n", std::nullopt},
        {"a control character", "1 a\r\n2 b\x01\r\n3 d\r\n", std::nullopt},
        {"an 8-bit character", "1 a\r\n2 b\xE9\r\n3 d\r\n", std::nullopt},
        {"no id", "1 a\r\n2\r\n3 d\r\n", std::nullopt},
        {"an id twice", "1 a\r\n2 a\r\n3 d\r\n", std::nullopt},
        {"a number twice", "1 a\r\n1 b\r\n3 d\r\n", std::nullopt},
        {"number 0", "0 z\r\n1 a\r\n2 b\r\n", std::nullopt},
        {"a number past the count", "1 a\r\n2 b\r\n4 d\r\n", std::nullopt},
        {"a signed number", "1 a\r\n+2 b\r\n3 d\r\n", std::nullopt},
        {"a number past 32 bits", "1 a\r\n2 b\r\n4294967299 d\r\n", std::nullopt},
        {"a message left out", "1 a\r\n2 b\r\n", std::nullopt},
        {"more lines than messages", "1 a\r\n2 b\r\n3 c\r\n3 d\r\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The LIST reply that follows shows the whole listing was read even when it was rejected.
        auto server = loggedIn({Server::reply("+OK\r\n" + c.listing + ".\r\n"), Server::reply("+OK 1 5\r\n")});
        EXPECT_EQ(client.uniqueIds(3), c.ids);
        EXPECT_EQ(client.messageSize(1), 5) << "the next reply is still in step";
        client.disconnect(false);
    }
    auto refused = loggedIn({Server::reply("-ERR unknown command\r\n")});
    // A refused UIDL gives no listing and no error, and the session stays open.
    EXPECT_EQ(client.uniqueIds(3), std::nullopt);
    EXPECT_TRUE(client.connected());
}

// However many messages a server claims, a listing is held only up to
// 100,000 ids and read only up to 64 MB.
TEST_F(Pop3SessionTest, UniqueIdListingsAreBounded) {
    QByteArray many;
    // 100001 lines, one more than the 100,000 ids held.
    for (int n = 1; n <= 100001; ++n) many += QByteArray::number(n) + " id" + QByteArray::number(n) + "\r\n";
    auto server = loggedIn({Server::reply("+OK\r\n" + many + ".\r\n"), Server::reply("+OK 1 5\r\n")});
    // Even with a claimed count of 2147483647, the listing is too long and yields nothing.
    EXPECT_EQ(client.uniqueIds(2147483647), std::nullopt);
    EXPECT_EQ(client.messageSize(1), 5);
    client.disconnect(false);

    // The "x" line already spoils the listing, but the client keeps reading to stay in step until
    // the 16000-byte lines pass the 64 MB read limit.
    auto endless = loggedIn({Server::reply("+OK\r\nx\r\n"), Server::endlessly(QByteArray(16000, 'x') + "\r\n", false)});
    EXPECT_EQ(messageOf<ReplyTooLongError>([&] { client.uniqueIds(3); }), "Max reply length exceeded.");
    EXPECT_FALSE(client.connected());
}

// A server that takes every command and answers none gets one window of them, no more.
TEST_F(Pop3SessionTest, CommandsSentAheadStayWithinTheWindow) {
    // The last step takes commands and answers none of them.
    Server server({kGreeting, kCapaPipelining, kOk, kOk, Server::replyAfter(1 << 20, {})});
    connectTo(server);
    // Plans TOP 1 0 through TOP 1000 0; with PIPELINING the client may send them ahead of their
    // replies.
    client.planCommands(1000, [](qint64 i) { return Pop3Client::headerCommand(int(i + 1)); });
    MailMessage msg;
    // No reply to TOP 1 ever comes, so the read times out.
    EXPECT_THROW(client.retrieveHeader(1, msg), ReadTimeoutError);
    client.disconnect(false);
    QStringList expected{"CAPA", "USER anna", "PASS secret"};
    // Of the 1000 planned commands, exactly PipelineWindow went out.
    for (int n = 1; n <= Pop3Client::PipelineWindow; ++n) expected << QStringLiteral("TOP %1 0").arg(n);
    EXPECT_EQ(server.receivedWhenDone(), expected);
}

// Replies to commands sent ahead and then not wanted (a refused one, a whole
// header) are read and dropped before the next command's own reply.
TEST_F(Pop3SessionTest, RepliesSentAheadAndNotWantedAreDropped) {
    const QByteArray header = "+OK\r\nSubject: two\r\n\r\n.\r\n";
    // Replies in order: TOP 1 header, TOP 2 refused, TOP 3 and TOP 4 headers, then LIST 4 and
    // QUIT.
    Server server({kGreeting, kCapaPipelining, kOk, kOk, Server::reply(header), Server::reply("-ERR gone\r\n"),
                   Server::reply(header), Server::reply(header), Server::reply("+OK 4 400\r\n"), kOk});
    connectTo(server);
    client.planCommands(4, [](qint64 i) { return Pop3Client::headerCommand(int(i + 1)); });
    MailMessage msg;
    client.retrieveHeader(1, msg);
    client.retrieveHeader(3, msg);  // TOP 2 0 skipped
    // LIST 4 goes out after all four TOPs, so TOP 4's header must be read and dropped first; the
    // 400 proves the reply matched.
    EXPECT_EQ(client.messageSize(4), 400);  // TOP 4 0 abandoned
    client.disconnect();
    EXPECT_EQ(server.receivedWhenDone(), QStringList({"CAPA", "USER anna", "PASS secret", "TOP 1 0", "TOP 2 0",
                                                      "TOP 3 0", "TOP 4 0", "LIST 4", "QUIT"}));
}

TEST_F(Pop3SessionTest, TopHeaderLines) {
    // The 0xE9 byte comes out as é. Blank lines are not kept as headers, and a leading ".." is
    // unstuffed to ".".
    auto server = loggedIn({Server::reply("+OK\r\nSubject: caf\xE9\r\n\r\n..Dotted: yes\r\n\r\n.\r\n"), kOk});
    MailMessage msg;
    // The old entry is replaced, not appended to.
    msg.headers = {"left over"};
    EXPECT_TRUE(client.retrieveHeader(4, msg));
    EXPECT_EQ(msg.headers, QStringList({"Subject: café", ".Dotted: yes"}));
    EXPECT_TRUE(client.deleteMessage(4)) << "the next reply is still in step";
    // mid(3) skips CAPA, USER and PASS.
    EXPECT_EQ(server->received().mid(3), QStringList({"TOP 4 0", "DELE 4"}));
}

TEST_F(Pop3SessionTest, RetrieveHandsTheBodyOnAndStaysInStep) {
    auto server = loggedIn({
        Server::reply("-ERR no such message\r\n"),
        Server::reply("+OK\r\nSubject: hi\r\n\r\nbody line\r\n..dot\r\n.\r\n"),
        Server::reply("+OK\r\nSubject: only a header\r\n.\r\n"),
        Server::reply("-ERR gone\r\n"),
    });
    MailMessage msg;
    msg.headers = {"kept"};
    // A refused RETR returns false and leaves msg as it was.
    EXPECT_FALSE(client.retrieve(9, msg));
    EXPECT_EQ(msg.headers, QStringList({"kept"}));
    ASSERT_TRUE(client.retrieve(1, msg));
    // Only the header lines are kept; the body and the unstuffed dot line are not among the
    // headers.
    EXPECT_EQ(msg.headers, QStringList({"Subject: hi"}));
    ASSERT_TRUE(client.retrieve(2, msg));
    EXPECT_EQ(msg.headers, QStringList({"Subject: only a header"}));
    // false here comes from the -ERR to DELE, which arrives only if both RETR replies were fully
    // read.
    EXPECT_FALSE(client.deleteMessage(2));
}

TEST_F(Pop3SessionTest, DisconnectAfterThePeerClosedSendsNothing) {
    // The server closes right after the PASS reply.
    Server server({kGreeting, kCapaPlain, kOk, Server::reply("+OK\r\n"), Server::close(false)});
    connectTo(server);
    server.receivedWhenDone();
    EXPECT_NO_THROW(client.disconnect());
    // Neither disconnect nor QUIT went out after the close.
    EXPECT_EQ(server.received(), QStringList({"CAPA", "USER anna", "PASS secret"}));
}

TEST_F(Pop3SessionTest, CommandsNeedATransport) {
    // No connect was made, so there is no transport to send STAT on.
    EXPECT_EQ(messageOf<NotConnectedError>([&] { client.messageCount(); }), "Not Connected");
}

// With SSL on, nothing secret travels in clear text.
TEST_F(Pop3SessionTest, StlsRefusedOrMissing) {
    // STLS missing from CAPA, CAPA refused, STLS written with a trailing blank, and STLS refused.
    // Each is a StlsRefusedError ending in QUIT with no USER.
    const QList<Server::Step> scripts[] = {
        {kGreeting, kCapaPlain, kOk},
        {kGreeting, Server::reply("-ERR no CAPA\r\n"), kOk},
        {kGreeting, Server::reply("+OK\r\nSTLS \r\n.\r\n"), kOk},
        {kGreeting, kCapaStls, Server::reply("-ERR not now\r\n"), kOk},
    };
    for (const auto& script : scripts) {
        Server server(script);
        EXPECT_EQ(messageOf<StlsRefusedError>([&] { connectTo(server, true); }),
                  "Start SSL negotiation command failed.");
        const QStringList sent = server.receivedWhenDone();
        EXPECT_EQ(sent.last(), "QUIT");
        EXPECT_FALSE(sent.contains("USER anna"));
        // Clears TLS mode and transport, so the next pass sets them again through connectTo.
        client.resetForNextMailbox();
    }
}

// Bytes after "+OK" to STLS arrived before encryption; a server that answers
// the handshake in plain text, or closes instead, fails it. Either way: no QUIT, no USER.
TEST_F(Pop3SessionTest, StlsNegotiationFailures) {
    const QList<Server::Step> scripts[] = {
        {kGreeting, kCapaStls, Server::reply("+OK begin TLS\r\n+OK injected\r\n")},
        {kGreeting, kCapaStls, Server::reply("+OK begin TLS\r\n"), Server::send("+OK plain text\r\n", 50)},
        {kGreeting, kCapaStls, Server::Step{1, 0, "+OK begin TLS\r\n", true, false, {}}},
    };
    for (const auto& script : scripts) {
        Server server(script);
        EXPECT_EQ(messageOf<TlsHandshakeError>([&] { connectTo(server, true); }), "SSL negotiation failed.");
        EXPECT_FALSE(client.connected());
        const QStringList sent = server.receivedWhenDone();
        // CAPA and STLS are the first two commands; the failure comes in the handshake that
        // follows.
        EXPECT_EQ(sent.mid(0, 2), QStringList({"CAPA", "STLS"}));
        EXPECT_FALSE(sent.contains("QUIT") || sent.contains("USER anna"));
        client.resetForNextMailbox();
    }
}

// Implicit TLS starts the handshake before the greeting; a server that
// answers in plain text, or not at all, fails it within the read time-out.
TEST_F(Pop3SessionTest, ImplicitTlsHandshakeFailures) {
    // A plain-text greeting, or a server that sends nothing.
    const QList<Server::Step> scripts[] = {{kGreeting}, {}};
    for (const auto& script : scripts) {
        Server server(script);
        client.setTransport(&tls);
        client.setTlsMode(TlsMode::Implicit);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(messageOf<TlsHandshakeError>([&] { connectTo(server); }), "SSL negotiation failed.");
        // Bounded by the 300 ms read time-out; two seconds leaves room for a slow machine.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_FALSE(client.connected());
        client.resetForNextMailbox();
    }
}

TEST_F(Pop3SessionTest, UseTlsSetterRules) {
    // Explicit TLS without a transport is refused.
    EXPECT_EQ(messageOf<TlsTransportRequiredError>([&] { client.setTlsMode(TlsMode::Explicit); }),
              "SSL IOHandler is required for this setting");
    client.setPort(995);
    client.setTransport(&tls);
    client.setTlsMode(TlsMode::Implicit);
    EXPECT_EQ(client.port(), 995) << "implicit TLS keeps its port";
    client.setTlsMode(TlsMode::Explicit);
    // Leaving implicit mode for explicit moves the port from 995 to 110.
    EXPECT_EQ(client.port(), 110);
    client.setPort(995);
    client.setTlsMode(TlsMode::Explicit);
    EXPECT_EQ(client.port(), 995) << "setting the same mode changes nothing";
    // Removing the transport drops the mode to None and the port back to 110.
    client.setTransport(nullptr);
    EXPECT_EQ(client.tlsMode(), TlsMode::None);
    EXPECT_EQ(client.port(), 110);

    const std::tuple<bool, quint16, TlsMode> modes[] = {
        {false, 995, TlsMode::None}, {true, 995, TlsMode::Implicit}, {true, 110, TlsMode::Explicit}, {true, 1995, TlsMode::Explicit}};
    for (const auto& [ssl, port, mode] : modes) EXPECT_EQ(Pop3Client::tlsModeForMailbox(ssl, port), mode);
}

// Whatever a failed mailbox left behind (TLS mode, transport, an open
// connection) is gone after resetForNextMailbox.
TEST_F(Pop3SessionTest, ResetForNextMailboxAfterFailures) {
    {
        // Scoped so this server is gone before the reset.
        Server refusing({kGreeting, kCapaStls, Server::reply("-ERR no\r\n")});
        EXPECT_THROW(connectTo(refusing, true), StlsRefusedError);
    }
    client.resetForNextMailbox();
    EXPECT_EQ(client.transport(), nullptr);
    EXPECT_EQ(client.tlsMode(), TlsMode::None);

    // The TLS transport still holds the open connection of a mailbox whose STAT was refused.
    Server locked({kGreeting, kCapaStls, kOk, kOk, Server::reply("-ERR locked\r\n")});
    client.setTransport(&tls);
    connectTo(locked);
    EXPECT_THROW(client.messageCount(), ReplyError);
    // The mode cannot change while a connection is open.
    EXPECT_THROW(client.setTlsMode(TlsMode::Explicit), SetWhileConnectedError);
    client.resetForNextMailbox();
    EXPECT_FALSE(client.connected());
    EXPECT_EQ(client.tlsMode(), TlsMode::None);
    // The reset closes the leftover connection without QUIT.
    EXPECT_FALSE(locked.receivedWhenDone().contains("QUIT"));
}

// One AUTH exchange: the method and the token used as password, the server steps after CAPA, the
// lines the client sends after CAPA, and the expected error text.
struct SaslCase {
    const char* what;
    LoginMethod method;
    QString token;
    QList<ScriptedPop3Server::Step> afterCapa;
    QStringList sent;  // after CAPA
    QString failure;   // empty: logged in
};

// AUTH as RFC 5034 has it: the initial response with the command when both
// fit 255 octets, else after the server's empty challenge; the error
// challenge of the OAuth2 mechanisms answered, so the server can refuse.
TEST(Pop3SaslSession, AuthExchanges) {
    const QString longToken(300, u'x');
    // The XOAUTH2 initial response: user and bearer token separated by 0x01 bytes, ending in two.
    const QByteArray xoauth2 = ("user=anna\x01" "auth=Bearer tok\x01\x01");
    const QByteArray xoauth2Long = "user=anna\x01" "auth=Bearer " + longToken.toLatin1() + "\x01\x01";
    // PLAIN: an empty authorization identity, then NUL, username, NUL and token, 9 bytes in all.
    const QByteArray plain("\0anna\0tok", 9);
    const QByteArray tokenError = R"({"status":"401","schemes":"bearer"})";
    // The 300-character token makes "AUTH XOAUTH2 <base64>" exceed 255 octets, so the response
    // follows the empty "+ " challenge. The JSON error challenge gets an empty line, and its
    // status joins the message. PLAIN answers an unexpected challenge with "*" to cancel.
    const SaslCase cases[] = {
        {"short initial response", LoginMethod::XOAuth2, "tok", {Server::reply("+OK Logged in.\r\n")},
         {"AUTH XOAUTH2 " + xoauth2.toBase64()}, ""},
        {"long initial response", LoginMethod::XOAuth2, longToken,
         {Server::reply("+ \r\n"), Server::reply("+OK Logged in.\r\n")},
         {"AUTH XOAUTH2", xoauth2Long.toBase64()}, ""},
        {"token refused", LoginMethod::XOAuth2, "tok",
         {Server::reply("+ " + tokenError.toBase64() + "\r\n"), Server::reply("-ERR [AUTH] Authentication failed.\r\n")},
         {"AUTH XOAUTH2 " + xoauth2.toBase64(), ""},
         "Authentication failed.\r\nThe server refused the token (status 401).\r\n"},
        {"mechanism refused", LoginMethod::Plain, "tok", {Server::reply("-ERR [AUTH] Plaintext authentication disallowed\r\n")},
         {"AUTH PLAIN " + plain.toBase64()}, "Plaintext authentication disallowed\r\n"},
        {"challenge PLAIN does not expect", LoginMethod::Plain, "tok",
         {Server::reply("+ Z2FyYmFnZQ==\r\n"), Server::reply("-ERR cancelled\r\n")},
         {"AUTH PLAIN " + plain.toBase64(), "*"}, "cancelled\r\n"},
    };
    for (const SaslCase& c : cases) {
        // The CAPA listing offers PLAIN and XOAUTH2, so both methods pass the check against the
        // listing.
        Server server(QList<Server::Step>{kGreeting, Server::reply("+OK\r\nSASL PLAIN XOAUTH2\r\n.\r\n")} + c.afterCapa);
        Pop3Client client;
        client.setHost("127.0.0.1");
        client.setPort(server.port());
        client.setReadTimeout(1000);
        client.setUsername("anna");
        client.setPassword(c.token);
        client.setLoginMethod(c.method);
        const QString failure = messageOf<ReplyError>([&] { client.connect(); });
        // A case with empty failure text must log in without raising.
        EXPECT_EQ(failure, c.failure.isEmpty() ? "(nothing raised)" : c.failure) << c.what;
        client.disconnect(false);
        EXPECT_EQ(server.receivedWhenDone(), QStringList{"CAPA"} + c.sent) << c.what;
    }
}

TEST(Pop3SaslSession, AMechanismMissingFromCapaEndsWithQuitAndSaysSo) {
    // OAUTHBEARER missing from the SASL line, no SASL line at all, and CAPA refused.
    const std::pair<QByteArray, LoginMethod> cases[] = {
        {"+OK\r\nSASL PLAIN LOGIN\r\n.\r\n", LoginMethod::OAuthBearer},
        {"+OK\r\nUSER\r\n.\r\n", LoginMethod::Plain},
        {"-ERR no CAPA here\r\n", LoginMethod::XOAuth2},
    };
    for (const auto& [capa, method] : cases) {
        Server server({kGreeting, Server::reply(capa), kOk});
        Pop3Client client;
        client.setHost("127.0.0.1");
        client.setPort(server.port());
        client.setUsername("anna");
        client.setPassword("secret");
        client.setLoginMethod(method);
        EXPECT_EQ(messageOf<SaslNotOfferedError>([&] { client.connect(); }),
                  "The server does not offer " + saslMechanismName(method) + " sign-in (its CAPA SASL line lacks it).");
        EXPECT_EQ(server.receivedWhenDone(), QStringList({"CAPA", "QUIT"})) << "nothing secret sent";
    }
}

// An address of this machine that is not loopback: to the client, a server elsewhere.
QString addressBesidesLoopback() {
    // Takes the first IPv4 address that is not loopback; empty when there is none.
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (!address.isLoopback() && address.protocol() == QAbstractSocket::IPv4Protocol) return address.toString();
    return {};
}

// Without TLS, a password or token goes by AUTH only to a server on this machine.
TEST(Pop3SaslSession, NothingSecretGoesInClearTextToAServerElsewhere) {
    const QString address = addressBesidesLoopback();
    // Without a non-loopback address, every server is on this machine, and the rule cannot be
    // shown.
    if (address.isEmpty()) GTEST_SKIP() << "skipped on purpose: this machine has no address besides loopback";
    for (const LoginMethod method : {LoginMethod::Plain, LoginMethod::XOAuth2, LoginMethod::OAuthBearer}) {
        // The server listens on that address, so to the client it is a server elsewhere.
        Server server({kGreeting, Server::reply("+OK\r\nSASL PLAIN XOAUTH2 OAUTHBEARER\r\n.\r\n"), kOk}, address);
        Pop3Client client;
        client.setHost(address);
        client.setPort(server.port());
        client.setUsername("anna");
        client.setPassword("secret");
        client.setLoginMethod(method);
        EXPECT_EQ(messageOf<SaslNeedsTlsError>([&] { client.connect(); }),
                  saslMechanismName(method) + " sign-in needs SSL, or a server on this machine.");
        // Only CAPA and QUIT went out: no AUTH, so no password or token.
        EXPECT_EQ(server.receivedWhenDone(), QStringList({"CAPA", "QUIT"})) << "nothing secret sent";
    }
}

}  // namespace
