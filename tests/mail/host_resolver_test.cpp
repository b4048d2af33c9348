// Names are resolved off the interface thread: a resolver that never answers
// neither freezes the interface nor outlasts the connect time-out or Quit.
#include "mail/host_resolver.h"
#include "mail/mail_error.h"
#include "mail/network_wait_hook.h"
#include "mail/tcp_client.h"
#include "support/exception_message.h"
#include "support/host_lookups.h"
#include "support/scripted_pop3_server.h"
#include "support/unanswered_listener.h"
#include "support/wait_hook_test.h"

#include <QThread>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using Server = ScriptedPop3Server;
using std::chrono::steady_clock;

// The greeting read over a connection to `host`, or the connect's failure.
QString greetingFrom(const QString& host, quint16 port) {
    TcpClient client;
    client.setHost(host);
    client.setPort(port);
    client.setConnectTimeout(2000);
    client.setReadTimeout(2000);
    try {
        client.connect();
        return client.transport()->readStatusLine();
    } catch (const NetworkError& error) {
        return error.message();
    }
}

TEST(HostResolverTest, NamesAndAddressLiteralsOfBothFamilies) {
    Server ipv4({Server::send("+OK v4\r\n")});
    EXPECT_EQ(greetingFrom("localhost", ipv4.port()), "+OK v4") << "the system's resolver, on its worker thread";
    for (const char* literal : {"::1", "[::1]", "0:0:0:0:0:0:0:1"}) {
        Server ipv6({Server::send("+OK v6\r\n")}, "::1");
        EXPECT_EQ(greetingFrom(literal, ipv6.port()), "+OK v6") << literal;
    }
    // A name in another script is looked up in its IDNA ASCII form.
    Server named({Server::send("+OK idn\r\n")});
    const ScopedHostLookup lookup(namedAddresses("pop.xn--bcher-kva.test", {addressOf("127.0.0.1", named.port())}));
    EXPECT_EQ(greetingFrom(QString::fromUtf8("pop.bücher.test"), named.port()), "+OK idn");
    EXPECT_EQ(greetingFrom("pop.other.test", named.port()), "Socket Error # 11001\r\nHost not found.");
}

class HostResolverWaitTest : public WaitHookTest {
protected:
    // Connects to `host`, by default a name the hanging resolver never answers.
    QString connectTo(int connectTimeout, const QString& host = "pop.hanging.test", quint16 port = 110) {
        client.setHost(host);
        client.setPort(port);
        client.setConnectTimeout(connectTimeout);
        const auto started = steady_clock::now();
        QString message;
        try {
            client.connect();
        } catch (const NetworkError& error) {
            message = error.message();
        }
        elapsed = steady_clock::now() - started;
        return message;
    }

    HangingResolver resolver;
    TcpClient client;
    steady_clock::duration elapsed{};
};

TEST_F(HostResolverWaitTest, InterfaceKeepsTickingUntilTheConnectTimeOut) {
    EXPECT_EQ(connectTo(600), "Connect timed out.");
    EXPECT_GE(calls, 4) << "every 125 ms of the 600";
    EXPECT_LT(elapsed, std::chrono::milliseconds(2000));
    EXPECT_EQ(resolver.lookupsBegun(), 1);
}

TEST_F(HostResolverWaitTest, QuitDuringTheLookupEndsItAtOnce) {
    onIdle = [&] {
        if (calls == 2) waitHook.cancelWaits();
    };
    EXPECT_EQ(connectTo(15000), "Connection Closed Gracefully.");
    EXPECT_EQ(calls, 2);
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

// A handler that closes the connection during the wait (the reader's Cancel)
// ends the connect at once, in its lookup or in its attempts.
TEST_F(HostResolverWaitTest, HandlerClosingTheConnectionEndsTheConnect) {
    const UnansweredListener unanswered("127.0.0.1");
    onIdle = [&] { client.transport()->closeGracefully(); };
    EXPECT_EQ(connectTo(15000), "Connection Closed Gracefully.");
    EXPECT_EQ(connectTo(15000, "127.0.0.1", unanswered.port()), "Connection Closed Gracefully.");
    EXPECT_EQ(calls, 2);
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
}

// Lookups that outlive their waits keep at most 8 threads blocked; once the
// resolver answers they finish into state nobody waits for, and names resolve again.
TEST_F(HostResolverWaitTest, LookupsLeftRunningAreBoundedAndEndHarmlessly) {
    for (int i = 0; i < 8; ++i) EXPECT_EQ(connectTo(50), "Connect timed out.");
    EXPECT_EQ(connectTo(50), "Socket Error # 11001\r\nHost not found.");
    EXPECT_LT(elapsed, std::chrono::milliseconds(50)) << "refused without a wait";
    EXPECT_EQ(resolver.lookupsBegun(), 8);

    resolver.release();
    resolver.awaitReturns();
    Server server({Server::send("+OK back\r\n")});
    const ScopedHostLookup lookup(namedAddresses("pop.back.test", {addressOf("127.0.0.1", server.port())}));
    QString greeting;
    // A worker counts itself out just after its lookup returned.
    for (int attempt = 0; attempt < 100 && greeting != "+OK back"; ++attempt, QThread::msleep(10))
        greeting = greetingFrom("pop.back.test", server.port());
    EXPECT_EQ(greeting, "+OK back");
}

}  // namespace
