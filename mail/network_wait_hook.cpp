#include "mail/network_wait_hook.h"

#include "mail/mail_error.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>

namespace {
NetworkWaitHook* registered = nullptr;
// How soon a wait on another thread notices that it is to end.
constexpr int kInterruptCheckMs = 50;
}  // namespace

NetworkWaitHook::NetworkWaitHook(ProcessMessagesHook processMessages)
    : processMessages_(std::move(processMessages)), thread_(std::this_thread::get_id()) {
    if (registered) throw NetworkError(QStringLiteral("Only one NetworkWaitHook can exist per application."));
    registered = this;
}

NetworkWaitHook::~NetworkWaitHook() {
    if (registered == this) registered = nullptr;
}

NetworkWaitHook* NetworkWaitHook::forCurrentThread() {
    if (registered && registered->active && registered->thread_ == std::this_thread::get_id()) return registered;
    return nullptr;
}

void NetworkWaitHook::processEvents(bool idle) {
    if (!active || (onlyWhenIdle && !idle) || !processMessages_) return;
    processMessages_();
}

WaitOutcome waitWithHook(std::span<pollfd> entries, const QDeadlineTimer& deadline, int maxSliceMs,
                         const std::function<bool()>& interrupted) {
    NetworkWaitHook* waitHook = NetworkWaitHook::forCurrentThread();
    const auto stopped = [&] { return (waitHook && waitHook->waitsCancelled()) || (interrupted && interrupted()); };
    for (;;) {
        if (stopped()) return WaitOutcome::Interrupted;
        // Whole milliseconds only: a sliver left by a slice that just ended is no new slice.
        const qint64 remaining = deadline.isForever() ? -1 : deadline.remainingTimeNSecs() / 1000000;
        if (remaining == 0) return WaitOutcome::TimedOut;
        // Off the hook's thread a wait that can be interrupted looks up now and then.
        const int longest = waitHook ? std::min(maxSliceMs, waitHook->idleSliceMs)
                            : interrupted ? std::min(maxSliceMs, kInterruptCheckMs)
                                          : INT_MAX;
        const qint64 slice = remaining < 0 ? longest : std::min<qint64>(longest, remaining);
        int ready;
        do ready = poll(entries.data(), entries.size(), int(std::min<qint64>(slice, INT_MAX)));
        while (ready < 0 && errno == EINTR);
        if (waitHook) waitHook->processEvents(ready <= 0);
        if (ready > 0) return stopped() ? WaitOutcome::Interrupted : WaitOutcome::Ready;
    }
}
