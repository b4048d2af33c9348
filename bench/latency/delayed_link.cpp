/*
 * Builds the benchmark's slowed link with `ip` and `iptables` and tears it down again. The
 * constructor creates the namespace first and, if any later step fails, deletes it, which also
 * removes the veth pair and the namespace's rule. setRoundTrip swaps one pair of packet_delayer
 * processes for another, and connectMs reads the resulting round trip. The destructor stops the
 * delayers before removing the rules.
 */
#include "bench/latency/delayed_link.h"

#include "bench/latency/timed_process.h"
#include "bench/median_time.h"
#include "mail/socket_address.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// A /30 of 198.18.0.0/15, the range set aside for benchmarks (RFC 2544), chosen by `slot`.
QString benchAddress(int slot, int host) {
    // There are 32768 blocks of 4 addresses in the /15, so the slot is reduced modulo 32768; slot
    // 5 with host 1 gives 198.18.0.21.
    const quint32 address = (198u << 24 | 18u << 16) + quint32(slot % 32768) * 4 + quint32(host);
    return QStringLiteral("%1.%2.%3.%4")
        .arg(address >> 24)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

// A fixed name is enough, since this end of the pair lives inside the namespace, whose name is
// unique.
const QString kInside = QStringLiteral("veth0");

}  // namespace

DelayedLink::DelayedLink(const QString& delayer)
    : delayer_(delayer), netns_(QStringLiteral("pendrake-latency-%1").arg(getpid())),
      remoteAddress_(benchAddress(getpid(), 2)), localQueue_(quint16(getpid())) {
    // Names and a queue of this process's own, so a second run or a stale namespace never collides.
    const QString outside = QStringLiteral("pdl%1").arg(getpid());
    localRule_ = {"INPUT", "-i", outside, "-j", "NFQUEUE", "--queue-num", QString::number(localQueue_),
                  "--queue-bypass"};
    // Each later step is undone by deleting the namespace, so it must exist before anything else.
    runChecked({"ip", "netns", "add", netns_});
    try {
        runChecked({"ip", "link", "add", outside, "type", "veth", "peer", "name", kInside, "netns", netns_});
        runChecked({"ip", "addr", "add", benchAddress(getpid(), 1) + "/30", "dev", outside});
        runChecked({"ip", "link", "set", outside, "up"});
        runChecked({"ip", "-n", netns_, "addr", "add", remoteAddress_ + "/30", "dev", kInside});
        runChecked({"ip", "-n", netns_, "link", "set", kInside, "up"});
        runChecked({"ip", "-n", netns_, "link", "set", "lo", "up"});
        // Inside the namespace the queue is always 0.
        runChecked({"iptables", "-A", "INPUT", "-i", kInside, "-j", "NFQUEUE", "--queue-num", "0", "--queue-bypass"},
                   netns_);
        // The rule here comes last: if it fails, none of its own is left to remove.
        runChecked(QStringList{"iptables", "-A"} + localRule_);
    } catch (...) {
        runProcess({"ip", "netns", "del", netns_});
        throw;
    }
}

DelayedLink::~DelayedLink() {
    stopDelayers();
    runProcess(QStringList{"iptables", "-D"} + localRule_);
    runProcess({"ip", "netns", "del", netns_});
}

void DelayedLink::stopDelayers() {
    for (std::unique_ptr<QProcess>* delaying : {&delayingIn_, &delayingOut_}) {
        if (!*delaying) continue;
        (*delaying)->terminate();
        // SIGTERM lets packet_delayer release its held packets; kill is the fallback after 5 s.
        if (!(*delaying)->waitForFinished(5000)) (*delaying)->kill(), (*delaying)->waitForFinished(2000);
        delaying->reset();
    }
}

std::unique_ptr<QProcess> DelayedLink::startDelayer(const QStringList& prefix, quint16 queue, double ms) const {
    auto delaying = std::make_unique<QProcess>();
    delaying->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The prefix runs the delayer inside the namespace, or here when empty.
    const QStringList command = prefix + QStringList{delayer_, QString::number(queue), QString::number(ms)};
    delaying->start(command.first(), command.mid(1));
    // It says "ready" once it holds the queue.
    while (delaying->waitForReadyRead(5000))
        if (delaying->readAll().contains("ready")) return delaying;
    // Also reached when the process ends, or prints nothing for 5 s, without saying "ready".
    throw std::runtime_error("packet_delayer did not start");
}

void DelayedLink::setRoundTrip(double ms) {
    stopDelayers();
    if (ms <= 0) return;
    // Each direction gets half, so 50 ms is 25 ms at each end.
    delayingIn_ = startDelayer({"ip", "netns", "exec", netns_}, 0, ms / 2);
    delayingOut_ = startDelayer({}, localQueue_, ms / 2);
}

double DelayedLink::connectMs(quint16 port) const {
    const SocketAddress address = SocketAddress::fromLiteral(remoteAddress_, port).value();
    // A successful connect takes one SYN and SYN-ACK exchange, which is one round trip.
    return medianMs(5, [&] {
        const int socket = ::socket(address.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected = ::connect(socket, address.get(), address.length()) == 0;
        ::close(socket);
        if (!connected) throw std::runtime_error("cannot connect to " + remoteAddress_.toStdString());
    });
}
