// Times a connect (and close) by IPv4 address, by name (the lookup on its
// worker thread) and to a dual-stack name whose IPv6 address swallows the
// attempt (Happy Eyeballs), and prints the medians beside those of Python
// doing the same in the same run: plain sockets for the first two, asyncio's
// Happy Eyeballs for the third, and a connect that tries the addresses one
// after the other (2 s time-out each) to show what the third is spared.
#include "bench/median_time.h"
#include "mail/tcp_client.h"
#include "support/host_lookups.h"
#include "support/unanswered_listener.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

constexpr int kRuns = 401;
constexpr int kDualStackRuns = 21;

// Accepts connections on 127.0.0.1 and closes them at once.
class AcceptingServer {
public:
    AcceptingServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener_, 64);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] {
            pollfd entry{listener_, POLLIN, 0};
            while (!stopping_)
                if (poll(&entry, 1, 20) > 0) ::close(::accept(listener_, nullptr, nullptr));
        });
    }
    ~AcceptingServer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    quint16 port() const { return port_; }

private:
    int listener_;
    quint16 port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

void connectTo(const QString& host, quint16 port) {
    TcpClient client;
    client.setHost(host);
    client.setPort(port);
    client.setConnectTimeout(15000);
    client.connect();
    client.disconnect(false);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::unique_ptr<AcceptingServer> server;
    std::unique_ptr<UnansweredListener> blackHole;
    while (!blackHole) {
        server = std::make_unique<AcceptingServer>();
        try {
            blackHole = std::make_unique<UnansweredListener>("::1", server->port());
        } catch (const std::runtime_error&) {
        }
    }
    const quint16 port = server->port();

    QJsonObject ours;
    ours["address"] = medianMs(kRuns, [&] { connectTo("127.0.0.1", port); });
    ours["name"] = medianMs(kRuns, [&] { connectTo("localhost", port); });
    const ScopedHostLookup dualStack(
        namedAddresses("pop.dual.test", {addressOf("::1", port), addressOf("127.0.0.1", port)}));
    ours["dual-stack"] = medianMs(kDualStackRuns, [&] { connectTo("pop.dual.test", port); });

    QProcess python;
    python.start("python3", {CONNECT_BASELINE, QString::number(port), QString::number(kRuns),
                             QString::number(kDualStackRuns)});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::fprintf(stderr, "Python baseline failed:\n%s\n", python.readAllStandardError().constData());
        return 1;
    }
    const QJsonObject baseline = QJsonDocument::fromJson(python.readAllStandardOutput()).object();

    std::printf("median ms of a connect and close (%d runs; %d for the dual-stack name)\n", kRuns, kDualStackRuns);
    std::printf("%-12s %10s %10s %8s\n", "case", "Pendrake", "Python", "ratio");
    for (const char* key : {"address", "name", "dual-stack"}) {
        const double mine = ours[key].toDouble(), theirs = baseline[key].toDouble();
        std::printf("%-12s %10.3f %10.3f %8.2f\n", key, mine, theirs, mine / theirs);
    }
    std::printf("%-12s %10s %10.3f %8.2f  (addresses one after the other)\n", "sequential", "",
                baseline["sequential"].toDouble(), ours["dual-stack"].toDouble() / baseline["sequential"].toDouble());
    return 0;
}
