/*
 * Tests the line transport behind TcpClient against a scripted local server. It covers how lines
 * are split and decoded, the line-length limit, dot-terminated bodies in text and binary mode, the
 * read, connect and session time-outs, connect failures with their socket error messages, and the
 * network wait hook that runs the application's idle handler during waits. Connection opens its
 * client on construction, and its io() is the transport, which exists only while connected. Tests
 * built on WaitHookTest count the hook's calls in calls and may set onIdle to act during a wait,
 * such as cancelling all waits or closing the connection.
 */
#include "mail/network_wait_hook.h"
#include "mail/mail_error.h"
#include "mail/tcp_client.h"
#include "support/exception_message.h"
#include "support/scripted_pop3_server.h"
#include "support/unanswered_listener.h"
#include "support/wait_hook_test.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace {

using Server = ScriptedPop3Server;

// A TCP socket bound to a free port on 127.0.0.1; `address` tells which.
int boundLoopbackSocket(sockaddr_in& address) {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroing the address leaves port 0, so bind picks a free port; getsockname then writes the
    // chosen port back into address.
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    return socket;
}

// A plain line connection to a scripted server, with short time-outs.
struct Connection {
    // The connect runs in the constructor, so a failed connect throws before the test body goes
    // on; the default 300 ms read time-out keeps failing reads short.
    explicit Connection(Server& server, int readTimeout = 300) {
        client.setHost("127.0.0.1");
        client.setPort(server.port());
        client.setConnectTimeout(2000);
        client.setReadTimeout(readTimeout);
        client.connect();
    }
    // Valid only after a successful connect, since a failed connect leaves transport() null.
    LineTransport& io() { return *client.transport(); }
    TcpClient client;
};

TEST(LineTransportTest, LineLengthLimitCountsTheCarriageReturn) {
    struct Case {
        QByteArray line;
        bool accepted;
    };
    // The limit is 16384 bytes before the LF, with a CR counted. 16383 bytes plus CR fit, and so
    // do 16384 bytes without CR. 16384 bytes plus CR are one over, and 16385 bytes with no LF yet
    // are already over.
    const Case cases[] = {
        {QByteArray(16383, 'a') + "\r\n", true},
        {QByteArray(16384, 'a') + "\n", true},
        {QByteArray(16384, 'a') + "\r\n", false},
        {QByteArray(16385, 'a'), false},  // no LF at all yet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.size());
        Server server({Server::send(c.line)});
        Connection connection(server);
        if (c.accepted)
            EXPECT_EQ(connection.io().readLine().size(), 16384 - (c.line.endsWith("\r\n") ? 1 : 0));
        else
            EXPECT_EQ(messageOf<LineTooLongError>([&] { connection.io().readLine(); }), "Max line length exceeded.");
    }
}

TEST(LineTransportTest, LinesEndAtLineFeedAndKeepInnerCarriageReturns) {
    // A bare LF ends a line while an inner CR is kept; the lone byte 0xC3 is not complete UTF-8
    // and becomes U+FFFD.
    Server server({Server::send("bare\nmid\rdle\r\n\xC3 byte\r\n  \t \r\n\r\n  status  \r\n")});
    Connection connection(server);
    EXPECT_EQ(connection.io().readLine(), "bare");
    EXPECT_EQ(connection.io().readLine(), "mid\rdle");
    EXPECT_EQ(connection.io().readLine(), QString(QChar(0xFFFD)) + " byte");
    // The status line is also trimmed of its surrounding spaces and tabs.
    EXPECT_EQ(connection.io().readStatusLine(), "status") << "blank status lines are skipped";
    // Nothing is left to send, so the next status line waits out the 300 ms read time-out.
    EXPECT_EQ(messageOf<ReadTimeoutError>([&] { connection.io().readStatusLine(); }), "Read timed out.");
}

TEST(LineTransportTest, WritesSevenBitAscii) {
    Server server({});
    {
        Connection connection(server);
        // é is not 7-bit ASCII and is sent as '?'.
        connection.io().writeLine(QString::fromUtf8("PASS pé"));
        // Disconnecting ends the session, so receivedWhenDone can return what the server got.
        connection.client.disconnect();
    }
    EXPECT_EQ(server.receivedWhenDone(), QStringList({"PASS p?"}));
}

TEST(LineTransportTest, DotTerminatedBodies) {
    Server server({Server::send("..\r\n.x\r\n\r\n...\r\n.\r\nnext\r\n"
                                "a\n..b\r\n.\r\n")});
    Connection connection(server);
    QStringList lines;
    connection.io().capture(lines, 1000, 65536);
    // A leading dot is removed only from a doubled dot: ".." gives ".", ".x" stays, "..." gives
    // "..", and the lone "." ends the body without being stored.
    EXPECT_EQ(lines, QStringList({".", ".x", "", ".."}));
    // capture stops at the terminator, so the line after it is still there for readLine.
    EXPECT_EQ(connection.io().readLine(), "next");
    bool terminated = false;
    // Text body lines end at a bare LF too; the terminator sets terminated rather than returning a
    // line that is kept.
    EXPECT_EQ(connection.io().readBodyTextLine(terminated), "a");
    EXPECT_FALSE(terminated);
    EXPECT_EQ(connection.io().readBodyTextLine(terminated), ".b");
    connection.io().readBodyTextLine(terminated);
    EXPECT_TRUE(terminated);
}

// Binary lines end only at CR LF: a bare LF inside a body line stays there.
TEST(LineTransportTest, BinaryBodyLinesEndAtCrLf) {
    Server server({Server::send("a\nb\r\n\n\r\n..c\r\n.\r\n")});
    Connection connection(server);
    QByteArray line;
    const auto binary = ResponseLines::LineMode::Binary;
    // In binary mode "a\nb" keeps its LF, a lone "\n" is a line of its own, "..c" loses one dot,
    // and the terminator makes readBodyLine return false.
    ASSERT_TRUE(connection.io().readBodyLine(line, binary));
    EXPECT_EQ(line, "a\nb");
    ASSERT_TRUE(connection.io().readBodyLine(line, binary));
    EXPECT_EQ(line, "\n");
    ASSERT_TRUE(connection.io().readBodyLine(line, binary));
    EXPECT_EQ(line, ".c");
    EXPECT_FALSE(connection.io().readBodyLine(line, binary));
}

// A stalled multi-line response ends with "Read timed out." instead of reading on.
TEST(LineTransportTest, MultiLineReadersEndOnTheReadTimeout) {
    Server server({Server::send("line one\r\npartial")});
    Connection connection(server);
    QStringList lines;
    EXPECT_EQ(messageOf<ReadTimeoutError>([&] { connection.io().capture(lines, 1000, 65536); }), "Read timed out.");
    // The line completed before the stall stays in the list.
    EXPECT_EQ(lines, QStringList({"line one"}));
}

// However the bytes trickle in, a line must be complete within the read
// time-out, and a status line with the blank lines before it as a whole.
TEST(LineTransportTest, TrickleEndsAtTheReadTimeout) {
    const auto bodyLine = [](LineTransport& io) {
        QByteArray line;
        io.readBodyLine(line, ResponseLines::LineMode::Text);
    };
    const struct {
        const char* name;
        QByteArray trickle;  // sent every 50 ms
        std::function<void(LineTransport&)> read;
    } cases[] = {
        {"status line", "x", [](LineTransport& io) { io.readStatusLine(); }},
        {"blank status lines", "\r\n", [](LineTransport& io) { io.readStatusLine(); }},
        {"body line", "x", bodyLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The trickle arrives every 50 ms without end, so only the 400 ms read time-out can stop
        // each read; the 3 s bound shows that it does.
        Server server({Server::endlessly(c.trickle, false, 50)});
        Connection connection(server, 400);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(messageOf<ReadTimeoutError>([&] { c.read(connection.io()); }), "Read timed out.");
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    }
    Server server({Server::endlessly("x", false, 50)});
    Connection connection(server, 400);
    // readLine reports the same time-out with an empty result and readTimedOut instead of
    // throwing.
    EXPECT_EQ(connection.io().readLine(), "");
    EXPECT_TRUE(connection.io().readTimedOut());

    // Three pieces 100 ms apart complete the line in about 200 ms, well inside the 2000 ms read
    // time-out.
    Server slow({Server::send("+OK "), Server::send("slow ", 100), Server::send("line\r\n", 100)});
    Connection patient(slow, 2000);
    EXPECT_EQ(patient.io().readStatusLine(), "+OK slow line") << "a line complete in time is read";
}

// A session that outlives its time limit is closed, whatever the server keeps sending.
TEST(LineTransportTest, SessionEndsAtItsTimeLimit) {
    Server server({Server::endlessly("+OK still here\r\n", false, 50)});
    TcpClient client;
    client.setHost("127.0.0.1");
    client.setPort(server.port());
    client.setReadTimeout(1000);
    // The 400 ms session limit is shorter than the 1000 ms read time-out, and a line arrives every
    // 50 ms, so only the session limit can end the loop below.
    client.setSessionTimeout(400);
    client.connect();
    const auto started = std::chrono::steady_clock::now();
    int lines = 0;
    EXPECT_EQ(messageOf<SessionTimeoutError>([&] {
                  for (;;) lines += !client.transport()->readStatusLine().isEmpty();
              }),
              "Session timed out.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    // More than two lines were read before the limit, so the loop was really reading when it
    // ended.
    EXPECT_GT(lines, 2);
    EXPECT_FALSE(client.connected());
    EXPECT_THROW(client.transport()->writeLine("QUIT"), ConnectionClosedError);
}

TEST(LineTransportTest, PeerClosingMidLineAndConnectedProbe) {
    // The half line is followed by the peer's close, which fails as a closed connection rather
    // than a time-out.
    Server server({Server::send("+OK whole\r\n+OK half"), Server::close(false)});
    Connection connection(server, 2000);
    EXPECT_EQ(connection.io().readLine(), "+OK whole");
    EXPECT_EQ(messageOf<ConnectionClosedError>([&] { connection.io().readLine(); }), "Connection Closed Gracefully.");

    Server closing({Server::close(false)});
    Connection idle(closing);
    // receivedWhenDone waits for the server's script, so the close has happened before connected()
    // is asked.
    closing.receivedWhenDone();
    EXPECT_FALSE(idle.client.connected());
    EXPECT_EQ(messageOf<ConnectionClosedError>([&] { idle.io().writeLine("QUIT"); }), "Connection Closed Gracefully.");
}

TEST(LineTransportTest, ConnectFailures) {
    // A port nobody listens on: bind one, close it again.
    sockaddr_in address;
    ::close(boundLoopbackSocket(address));

    TcpClient client;
    client.setHost("127.0.0.1");
    client.setPort(ntohs(address.sin_port));
    client.setConnectTimeout(2000);
    try {
        client.connect();
        FAIL() << "connected to a closed port";
    } catch (const SocketError& error) {
        // The expected code is 10061, whose message reads "Connection refused.".
        EXPECT_EQ(error.errorCode(), 10061);
        EXPECT_EQ(error.message(), "Socket Error # 10061\r\nConnection refused.");
    }
    EXPECT_EQ(client.transport(), nullptr) << "a failed connect releases the implicit transport";

    // The .invalid name does not resolve and gives 11001, "Host not found.".
    client.setHost("no-such-host.invalid");
    EXPECT_EQ(messageOf<SocketError>([&] { client.connect(); }), "Socket Error # 11001\r\nHost not found.");
    client.setHost("");
    // A missing host, and below a port of 0, fail with their own error types rather than a socket
    // error.
    EXPECT_THROW(client.connect(), HostRequiredError);
    client.setHost("127.0.0.1");
    client.setPort(0);
    EXPECT_THROW(client.connect(), PortRequiredError);
}

TEST(LineTransportTest, ConnectWhileConnected) {
    Server server({});
    Connection connection(server);
    EXPECT_EQ(messageOf<AlreadyConnectedError>([&] { connection.client.connect(); }), "Already connected.");
}

TEST(LineTransportTest, SocketErrorMessages) {
    // An unknown code keeps the "Socket Error # " prefix and the CR LF, with empty text after
    // them.
    const std::pair<int, QString> cases[] = {
        {10054, "Socket Error # 10054\r\nConnection reset by peer."},
        {10060, "Socket Error # 10060\r\nConnection timed out."},
        {10066, "Socket Error # 10066\r\nDirectory not empty"},
        {12345, "Socket Error # 12345\r\n"},
    };
    for (const auto& [code, message] : cases) EXPECT_EQ(SocketError(code).message(), message);
    // raiseSocketError throws the NotASocketError type for code 10038.
    EXPECT_EQ(messageOf<NotASocketError>([] { raiseSocketError(10038); }),
              "Socket Error # 10038\r\nSocket operation on non-socket.");
}

// The network wait hook runs the application's hook at the idle moments of a wait:
// every 125 ms of a connect, after every silent 250 ms slice of a read.
using NetworkWaitHookTest = WaitHookTest;

TEST_F(NetworkWaitHookTest, OnlyOnePerProcess) {
    // The fixture already holds a NetworkWaitHook, so constructing a second one throws.
    EXPECT_EQ(messageOf<NetworkError>([] { NetworkWaitHook second([] {}); }),
              "Only one NetworkWaitHook can exist per application.");
}

TEST_F(NetworkWaitHookTest, SilentReadWaitsServiceTheInterface) {
    Server server({});
    Connection connection(server, 1100);
    EXPECT_THROW(connection.io().readStatusLine(), ReadTimeoutError);
    // A 1100 ms read is four full 250 ms slices plus a 100 ms remainder, with one hook call after
    // each: 5 calls.
    EXPECT_EQ(calls, 5) << "four full slices and the remainder";
}

TEST_F(NetworkWaitHookTest, ConnectWaitsServiceTheInterfaceUntilTheTimeOut) {
    UnansweredListener unanswered("127.0.0.1");
    TcpClient client;
    client.setHost("127.0.0.1");
    client.setPort(unanswered.port());
    client.setConnectTimeout(500);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(messageOf<ConnectTimeoutError>([&] { client.connect(); }), "Connect timed out.");
    const auto elapsed = std::chrono::steady_clock::now() - started;
    // At one call per 125 ms, 500 ms of connecting gives 4 calls; elapsed must reach at least 450
    // ms and stay under 1500.
    EXPECT_GE(elapsed, std::chrono::milliseconds(450));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
    EXPECT_EQ(calls, 4) << "every 125 ms of the connect";
}

// Cancelled waits (the program quits) end the waiting read at once, close its
// connection, and every later wait or connect fails before it begins.
TEST_F(NetworkWaitHookTest, CancelledWaitsEndAtOnce) {
    Server server({});
    Connection connection(server, 5000);
    // The handler cancels at its first call, so calls stays at 1.
    onIdle = [&] { waitHook.cancelWaits(); };
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(messageOf<ConnectionClosedError>([&] { connection.io().readStatusLine(); }), "Connection Closed Gracefully.");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_FALSE(connection.client.connected());
    EXPECT_EQ(calls, 1);

    Server other({});
    TcpClient client;
    client.setHost("127.0.0.1");
    client.setPort(other.port());
    // A new client does not undo the cancel: its connect throws ConnectionClosedError.
    EXPECT_THROW(client.connect(), ConnectionClosedError);
}

// A handler that runs during the wait may close the connection; the waiting
// read then fails, and no farewell reaches the server.
TEST_F(NetworkWaitHookTest, HandlerClosingDuringAWaitEndsTheRead) {
    Server server({});
    Connection connection(server, 5000);
    onIdle = [&] {
        connection.io().closeGracefully();
        // disconnect(true) runs after closeGracefully inside the handler, while the read is still
        // waiting.
        connection.client.disconnect(true);
    };
    EXPECT_EQ(messageOf<ConnectionClosedError>([&] { connection.io().readStatusLine(); }), "Connection Closed Gracefully.");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(connection.client.connected());
    EXPECT_EQ(server.receivedWhenDone(), QStringList());
}

}  // namespace
