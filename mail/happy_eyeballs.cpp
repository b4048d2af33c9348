/*
 * Connects to whichever of several addresses answers first, one non-blocking attempt after
 * another, all polled together. interleaveByFamily fixes the order; connect then starts an attempt
 * each time nextAttempt expires and waits on every pending socket through waitWithHook. attempts_
 * and pending_ grow together, so an index names the same attempt in both. closePending closes
 * whatever is still open when connect returns or throws, and again in the destructor.
 */
#include "mail/happy_eyeballs.h"

#include "mail/mail_error.h"
#include "mail/network_wait_hook.h"
#include "mail/socket_errors.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The user interface is serviced at least this often while attempts are pending.
constexpr int kWaitSliceMs = 125;

// Starts a non-blocking connect: its socket, or -1 with the failure's code in `error`.
int startConnect(const SocketAddress& address, int& error) {
    // Without SOCK_NONBLOCK, connect would block here; with it, connect returns EINPROGRESS and
    // several attempts can be pending at once.
    const int socket = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket >= 0 && (::connect(socket, address.get(), address.length()) == 0 || errno == EINPROGRESS)) return socket;
    error = socketErrorFromErrno(errno);
    if (socket >= 0) ::close(socket);
    return -1;
}

}  // namespace

// Example: IPv6 A, B and IPv4 C give A, C, B.
std::vector<SocketAddress> interleaveByFamily(const std::vector<SocketAddress>& addresses) {
    std::vector<SocketAddress> ipv6, ipv4;
    for (const SocketAddress& address : addresses) (address.family() == AF_INET6 ? ipv6 : ipv4).push_back(address);
    std::vector<SocketAddress> ordered;
    for (size_t i = 0; i < std::max(ipv6.size(), ipv4.size()); ++i) {
        if (i < ipv6.size()) ordered.push_back(ipv6[i]);
        if (i < ipv4.size()) ordered.push_back(ipv4[i]);
    }
    return ordered;
}

int HappyEyeballsConnector::connect(const std::vector<SocketAddress>& addresses, const QDeadlineTimer& deadline,
                                    const std::function<bool()>& interrupted) {
    attempts_.clear();
    pending_.clear();
    const std::vector<SocketAddress> ordered = interleaveByFamily(addresses);
    QElapsedTimer clock;
    clock.start();
    int lastError = WsaHostNotFound;
    // A zero timer has already expired, so the first attempt starts without waiting.
    QDeadlineTimer nextAttempt(0);
    for (;;) {
        const bool moreAddresses = attempts_.size() < ordered.size();
        if (moreAddresses && nextAttempt.hasExpired()) {
            int error = 0;
            const int socket = startConnect(ordered[attempts_.size()], error);
            // An attempt is recorded even when its socket failed to start, which keeps attempts_
            // and pending_ aligned by index.
            attempts_.push_back({ordered[attempts_.size()], clock.elapsed()});
            pending_.push_back(socket);
            if (socket < 0) {
                // nextAttempt is left as it was, so after an earlier failure the next address is
                // tried at once.
                attempts_.back().endedMs = attempts_.back().startedMs;
                attempts_.back().error = lastError = error;
            } else {
                nextAttempt.setRemainingTime(AttemptDelayMs);
            }
            continue;
        }

        std::vector<pollfd> entries;
        std::vector<size_t> attemptOf;
        for (size_t i = 0; i < pending_.size(); ++i) {
            if (pending_[i] < 0) continue;
            entries.push_back({pending_[i], POLLOUT, 0});
            attemptOf.push_back(i);
        }
        // Nothing is pending here only when every address has been tried and failed. An empty
        // address list raises WsaHostNotFound.
        if (entries.empty()) raiseSocketError(lastError);
        // While addresses remain, the wait also ends when the next attempt is due, so a silent
        // attempt does not hold back the next one.
        const QDeadlineTimer until = moreAddresses ? std::min(deadline, nextAttempt) : deadline;
        switch (waitWithHook(entries, until, kWaitSliceMs, interrupted)) {
        case WaitOutcome::Interrupted:
            closePending();
            throw ConnectionClosedError();
        case WaitOutcome::TimedOut:
            // If the deadline comes before the next attempt, min picks it and this comparison
            // holds, so the connect times out.
            if (until == deadline) {
                closePending();
                throw ConnectTimeoutError();
            }
            continue;
        case WaitOutcome::Ready:
            break;
        }

        for (size_t k = 0; k < entries.size(); ++k) {
            if (entries[k].revents == 0) continue;
            const size_t i = attemptOf[k];
            int error = 0;
            socklen_t length = sizeof error;
            // SO_ERROR holds the connect's outcome once poll reports the socket.
            getsockopt(pending_[i], SOL_SOCKET, SO_ERROR, &error, &length);
            attempts_[i].endedMs = clock.elapsed();
            if (error == 0) {
                // Setting the slot to -1 keeps closePending from closing the winner.
                const int winner = std::exchange(pending_[i], -1);
                closePending();
                fcntl(winner, F_SETFL, fcntl(winner, F_GETFL) & ~O_NONBLOCK);
                return winner;
            }
            // The loop goes on through the other ready entries, so each failure of the same wait
            // is recorded.
            attempts_[i].error = lastError = socketErrorFromErrno(error);
            ::close(std::exchange(pending_[i], -1));
            // A failure makes way for the next address at once.
            nextAttempt.setRemainingTime(0);
        }
    }
}

void HappyEyeballsConnector::closePending() {
    // Slots are set to -1 as they close, so a second call closes nothing twice.
    for (int& socket : pending_)
        if (socket >= 0) ::close(std::exchange(socket, -1));
}
