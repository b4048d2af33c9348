#include "mail/host_resolver.h"

#include "mail/mail_error.h"
#include "mail/network_wait_hook.h"
#include "mail/socket_errors.h"

#include <QUrl>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

// The user interface is serviced at least this often while a lookup runs, as during a connect.
constexpr int kWaitSliceMs = 125;
// A resolver that never answers leaves its lookups running; past this many, no new one starts.
constexpr int kMaxLookupsRunning = 8;

std::vector<SocketAddress> systemLookup(const QByteArray& name, quint16 port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::vector<SocketAddress> addresses;
    if (getaddrinfo(name.constData(), QByteArray::number(port).constData(), &hints, &found) != 0) return addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next)
        if (entry->ai_family == AF_INET || entry->ai_family == AF_INET6)
            addresses.emplace_back(entry->ai_addr, entry->ai_addrlen);
    freeaddrinfo(found);
    return addresses;
}

std::mutex lookupMutex;
HostLookup currentLookup = systemLookup;
std::atomic<int> lookupsRunning{0};

// What the worker hands back. Shared by the worker and the waiting side, so
// whichever lets go last frees it: a wait that gives up leaves the worker
// nothing dangling to write to.
struct Lookup {
    Lookup() : done(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Lookup() {
        if (done >= 0) ::close(done);
    }
    int done;  // readable once the worker has stored the addresses
    std::mutex mutex;
    std::vector<SocketAddress> addresses;
};

std::shared_ptr<Lookup> startLookup(const QByteArray& name, quint16 port) {
    auto lookup = std::make_shared<Lookup>();
    if (lookup->done < 0) raiseSocketError(socketErrorFromErrno(errno));
    if (++lookupsRunning > kMaxLookupsRunning) {
        --lookupsRunning;
        throw SocketError(WsaHostNotFound);
    }
    HostLookup blockingLookup;
    {
        std::lock_guard lock(lookupMutex);
        blockingLookup = currentLookup;
    }
    try {
        std::thread([lookup, blockingLookup, name, port] {
            std::vector<SocketAddress> addresses = blockingLookup(name, port);
            {
                std::lock_guard lock(lookup->mutex);
                lookup->addresses = std::move(addresses);
            }
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t written = ::write(lookup->done, &one, sizeof one);
            --lookupsRunning;
        }).detach();
    } catch (const std::system_error&) {
        --lookupsRunning;
        throw SocketError(WsaHostNotFound);
    }
    return lookup;
}

}  // namespace

HostLookup replaceHostLookup(HostLookup lookup) {
    std::lock_guard lock(lookupMutex);
    std::swap(currentLookup, lookup);
    return lookup;
}

std::vector<SocketAddress> resolveHost(const QString& host, quint16 port, const QDeadlineTimer& deadline,
                                       const std::function<bool()>& interrupted) {
    if (const auto literal = SocketAddress::fromLiteral(host, port)) return {*literal};
    const QByteArray ascii = QUrl::toAce(host);
    if (ascii.isEmpty()) throw SocketError(WsaHostNotFound);
    const std::shared_ptr<Lookup> lookup = startLookup(ascii, port);
    pollfd done{lookup->done, POLLIN, 0};
    switch (waitWithHook({&done, 1}, deadline, kWaitSliceMs, interrupted)) {
    case WaitOutcome::Interrupted:
        throw ConnectionClosedError();
    case WaitOutcome::TimedOut:
        throw ConnectTimeoutError();
    case WaitOutcome::Ready:
        break;
    }
    std::lock_guard lock(lookup->mutex);
    if (lookup->addresses.empty()) throw SocketError(WsaHostNotFound);
    return lookup->addresses;
}
