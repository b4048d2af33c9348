// A link with a fixed one-way delay, for kernels without netem: holds every
// packet that iptables sends to an NFQUEUE queue for DELAY_MS milliseconds,
// then lets it pass. The delay is the same for every packet, so packets leave
// in the order they came. Only the packets' ids are copied to us (the kernel
// keeps the packets), and the kernel's queue is bounded: past its length a
// packet is dropped, as a full link buffer would.
// It prints "ready" once it holds the queue. SIGINT or SIGTERM lets every
// held packet pass and ends the program.
//
// usage: packet_delayer QUEUE DELAY_MS
#include <arpa/inet.h>  // before the kernel's netfilter header, which would define in_addr again
#include <libnetfilter_queue/libnetfilter_queue.h>
#include <linux/netfilter.h>

#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>

namespace {

constexpr std::uint32_t kMaxQueued = 8192;
constexpr unsigned kReceiveBuffer = 8 << 20;

volatile sig_atomic_t stopping = 0;

struct HeldPacket {
    std::uint32_t id;
    std::int64_t releaseNs;
};

struct Delayer {
    nfq_q_handle* queue = nullptr;
    std::int64_t delayNs = 0;
    std::deque<HeldPacket> held;
};

std::int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void pass(nfq_q_handle* queue, std::uint32_t id) { nfq_set_verdict(queue, id, NF_ACCEPT, 0, nullptr); }

int hold(nfq_q_handle*, nfgenmsg*, nfq_data* packet, void* data) {
    auto& delayer = *static_cast<Delayer*>(data);
    const nfqnl_msg_packet_hdr* header = nfq_get_msg_packet_hdr(packet);
    if (!header) return 0;
    const std::uint32_t id = ntohl(header->packet_id);
    // The kernel holds no more than kMaxQueued; a surplus would pass at once rather than grow this list.
    if (delayer.held.size() >= kMaxQueued) {
        pass(delayer.queue, id);
        return 0;
    }
    delayer.held.push_back({id, nowNs() + delayer.delayNs});
    return 0;
}

void releaseDue(Delayer& delayer, std::int64_t now) {
    while (!delayer.held.empty() && delayer.held.front().releaseNs <= now) {
        pass(delayer.queue, delayer.held.front().id);
        delayer.held.pop_front();
    }
}

void stop(int) { stopping = 1; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: packet_delayer QUEUE DELAY_MS\n");
        return 2;
    }
    Delayer delayer;
    delayer.delayNs = std::int64_t(std::atof(argv[2]) * 1e6);

    nfq_handle* handle = nfq_open();
    if (!handle) {
        std::perror("packet_delayer: nfq_open");
        return 1;
    }
    delayer.queue = nfq_create_queue(handle, std::uint16_t(std::atoi(argv[1])), hold, &delayer);
    if (!delayer.queue || nfq_set_mode(delayer.queue, NFQNL_COPY_META, 0) < 0 ||
        nfq_set_queue_maxlen(delayer.queue, kMaxQueued) < 0) {
        std::perror("packet_delayer: cannot bind the queue");
        nfq_close(handle);
        return 1;
    }
    nfnl_rcvbufsiz(nfq_nfnlh(handle), kReceiveBuffer);
    // On a busy machine a late wake-up would lengthen the delay: wake on time, ahead of the
    // programs being measured (it sleeps between packets, so it takes little from them).
    const sched_param priority{10};
    sched_setscheduler(0, SCHED_FIFO, &priority);
    prctl(PR_SET_TIMERSLACK, 1);
    const int fd = nfq_fd(handle);
    std::printf("ready\n");
    std::fflush(stdout);

    // The signals arrive only inside ppoll, so none is missed between a check and the wait.
    sigset_t blocked, waiting;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &waiting);
    struct sigaction action {};
    action.sa_handler = stop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    char buffer[65536];
    while (!stopping) {
        const std::int64_t now = nowNs();
        releaseDue(delayer, now);
        timespec timeout{1, 0};
        if (!delayer.held.empty()) {
            const std::int64_t wait = delayer.held.front().releaseNs - now;
            timeout = {time_t(wait / 1000000000), long(wait % 1000000000)};
        }
        pollfd entry{fd, POLLIN, 0};
        if (ppoll(&entry, 1, &timeout, &waiting) <= 0) continue;
        for (;;) {
            const ssize_t length = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (length > 0) {
                nfq_handle_packet(handle, buffer, int(length));
                continue;
            }
            // ENOBUFS: the kernel dropped notices of ours; the packets they named stay unanswered
            // and are dropped with the queue, as a lossy link would.
            if (length < 0 && (errno == EINTR || errno == ENOBUFS)) continue;
            break;
        }
    }
    releaseDue(delayer, INT64_MAX);
    nfq_destroy_queue(delayer.queue);
    nfq_close(handle);
    return 0;
}
