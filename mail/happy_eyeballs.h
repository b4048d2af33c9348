#pragma once

#include "mail/socket_address.h"

#include <QDeadlineTimer>

#include <functional>
#include <vector>

// One connection attempt of a connect, for diagnostics and tests.
struct ConnectAttempt {
    SocketAddress address;
    qint64 startedMs = 0;  // after the connect began
    qint64 endedMs = -1;   // when it connected or failed; -1: still pending when the connect ended
    int error = 0;         // the Windows Sockets code of its failure; 0: none
};

// The order to try addresses in: the families take turns, IPv6 first, each
// family in the order given (the resolver's preference).
std::vector<SocketAddress> interleaveByFamily(const std::vector<SocketAddress>& addresses);

// Connects to the first of several addresses that answers, as RFC 8305
// (Happy Eyeballs) describes: the addresses in interleaveByFamily order, a
// new attempt every 250 ms while the earlier ones are pending (at once when
// one fails), the first attempt to connect wins and the others are closed.
// Waits through the network wait hook as every wait of the connection layer.
class HappyEyeballsConnector {
public:
    static constexpr int AttemptDelayMs = 250;

    HappyEyeballsConnector() = default;
    ~HappyEyeballsConnector() { closePending(); }
    HappyEyeballsConnector(const HappyEyeballsConnector&) = delete;
    HappyEyeballsConnector& operator=(const HappyEyeballsConnector&) = delete;

    // The connected socket (blocking). Fails with ConnectTimeoutError once
    // `deadline` passes, ConnectionClosedError when the waits are cancelled or
    // `interrupted` says so, otherwise, when every attempt failed, with the
    // last one's SocketError.
    int connect(const std::vector<SocketAddress>& addresses, const QDeadlineTimer& deadline,
                const std::function<bool()>& interrupted = {});

    // The attempts of the last connect, in the order they began.
    const std::vector<ConnectAttempt>& attempts() const { return attempts_; }

private:
    void closePending();

    std::vector<ConnectAttempt> attempts_;
    std::vector<int> pending_;  // the socket of each attempt, -1 once it ended
};
