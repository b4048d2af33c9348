// Connecting to a name with several addresses: IPv6 and IPv4 take turns, a
// new attempt every 250 ms, the first to connect wins.
#include "mail/mail_error.h"
#include "mail/network_wait_hook.h"
#include "mail/pop3_client.h"
#include "support/exception_message.h"
#include "support/host_lookups.h"
#include "support/scripted_pop3_server.h"
#include "support/unanswered_listener.h"
#include "support/wait_hook_test.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace {

using Server = ScriptedPop3Server;

// A loopback port nobody listens on: bound once, then released.
quint16 refusingPort(const QString& address) {
    return std::make_unique<Server>(QList<Server::Step>{}, address)->port();
}

QStringList addressesOf(const std::vector<ConnectAttempt>& attempts) {
    QStringList addresses;
    for (const ConnectAttempt& attempt : attempts) addresses << attempt.address.text();
    return addresses;
}

// The dual-stack server of the issue: its name resolves to [::1] first, which
// swallows the connection attempt, and to 127.0.0.1, where the POP3 server is.
TEST(HappyEyeballsTest, DualStackNameWhoseIPv6AddressDoesNotAnswerIsReachedOverIPv4) {
    std::unique_ptr<Server> server;
    std::unique_ptr<UnansweredListener> blackHole;
    // The same port on both addresses, as one name gives one port.
    while (!blackHole) {
        server = std::make_unique<Server>(QList<Server::Step>{Server::send("+OK ready\r\n"),
                                                              Server::reply("-ERR\r\n"), Server::reply("+OK\r\n"),
                                                              Server::reply("+OK\r\n"), Server::reply("+OK 2 320\r\n"),
                                                              Server::reply("+OK bye\r\n")});
        try {
            blackHole = std::make_unique<UnansweredListener>("::1", server->port());
        } catch (const std::runtime_error&) {
        }
    }
    const ScopedHostLookup dualStack(
        namedAddresses("pop.dual.test", {addressOf("127.0.0.1", server->port()), addressOf("::1", server->port())}));

    Pop3Client client;
    client.setHost("pop.dual.test");
    client.setPort(server->port());
    client.setUsername("anna");
    client.setPassword("secret");
    client.connect();
    EXPECT_EQ(client.messageCount(), 2);

    const std::vector<ConnectAttempt>& attempts = client.transport()->connectAttempts();
    const QString port = QString::number(server->port());
    ASSERT_EQ(addressesOf(attempts), QStringList({"[::1]:" + port, "127.0.0.1:" + port})) << "IPv6 first";
    EXPECT_EQ(attempts[0].endedMs, -1) << "the IPv6 attempt was still pending, then closed";
    EXPECT_GE(attempts[1].startedMs, 200);
    EXPECT_LT(attempts[1].startedMs, 1000) << "the next attempt 250 ms after the first";
    EXPECT_EQ(attempts[1].error, 0);
    EXPECT_LT(attempts[1].endedMs, 1500) << "the IPv4 attempt wins within about 300 ms";
    client.disconnect();
}

// Refused attempts make way for the next address at once; once every address
// has failed, the last failure is the connect's.
TEST(HappyEyeballsTest, FamiliesTakeTurnsAndFailuresMakeWayAtOnce) {
    const quint16 v4a = refusingPort("127.0.0.1"), v4b = refusingPort("127.0.0.1");
    const quint16 v6a = refusingPort("::1"), v6b = refusingPort("::1");
    const std::vector<SocketAddress> addresses{addressOf("127.0.0.1", v4a), addressOf("127.0.0.1", v4b),
                                               addressOf("::1", v6a), addressOf("::1", v6b)};
    HappyEyeballsConnector connector;
    EXPECT_EQ(messageOf<SocketError>([&] { connector.connect(addresses, QDeadlineTimer(5000)); }),
              "Socket Error # 10061\r\nConnection refused.");
    EXPECT_EQ(addressesOf(connector.attempts()),
              QStringList({addresses[2].text(), addresses[0].text(), addresses[3].text(), addresses[1].text()}));
    for (const ConnectAttempt& attempt : connector.attempts()) {
        EXPECT_EQ(attempt.error, 10061);
        EXPECT_LT(attempt.startedMs, 200) << "no attempt waited for the 250 ms";
    }

    EXPECT_EQ(messageOf<SocketError>([&] { connector.connect({}, QDeadlineTimer(5000)); }),
              "Socket Error # 11001\r\nHost not found.");
}

using HappyEyeballsWaitTest = WaitHookTest;

// No address answers: a new attempt every 250 ms until the connect time-out
// ends them all, the interface serviced every 125 ms meanwhile.
TEST_F(HappyEyeballsWaitTest, UnansweredAddressesEndAtTheConnectTimeOut) {
    const UnansweredListener v6("::1"), v4("127.0.0.1"), v4again("127.0.0.1");
    HappyEyeballsConnector connector;
    EXPECT_EQ(messageOf<ConnectTimeoutError>([&] {
                  connector.connect({addressOf("127.0.0.1", v4.port()), addressOf("127.0.0.1", v4again.port()),
                                     addressOf("::1", v6.port())},
                                    QDeadlineTimer(600));
              }),
              "Connect timed out.");
    ASSERT_EQ(connector.attempts().size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(connector.attempts()[i].startedMs, i * 250, 150) << i;
        EXPECT_EQ(connector.attempts()[i].endedMs, -1) << i;
    }
    EXPECT_GE(calls, 4) << "every 125 ms of the 600";
    EXPECT_LE(calls, 8);
}

TEST_F(HappyEyeballsWaitTest, QuitEndsPendingAttemptsAtOnce) {
    const UnansweredListener v6("::1");
    onIdle = [&] { waitHook.cancelWaits(); };
    HappyEyeballsConnector connector;
    EXPECT_EQ(messageOf<ConnectionClosedError>(
                  [&] { connector.connect({addressOf("::1", v6.port())}, QDeadlineTimer(5000)); }),
              "Connection Closed Gracefully.");
    EXPECT_EQ(calls, 1);
}

}  // namespace
