/*
 * Runs a nested QEventLoop until the job calls `done`, a single-shot deadline fires, a periodic
 * check sees the network wait hook cancelling waits, or cancel() quits the loop it finds in loop_.
 */
#include "credentials/event_wait.h"

#include "mail/network_wait_hook.h"

#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int QuitCheckMs = 100;

bool programQuits() {
    const NetworkWaitHook* hook = NetworkWaitHook::forCurrentThread();
    return hook && hook->waitsCancelled();
}

}  // namespace

EventWait::Outcome EventWait::run(int timeoutMs, const Start& start) {
    // Reset so that a cancel() left over from an earlier wait does not end this one.
    cancelled_ = false;
    bool done = false;
    QEventLoop loop;
    start(loop, [&done, &loop] {
        done = true;
        loop.quit();
    });
    // The job may call `done` while `start` is still running; then no loop is entered at all.
    if (done) return Outcome::Done;
    if (programQuits()) return Outcome::Cancelled;

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(timeoutMs);
    QTimer quitCheck;
    QObject::connect(&quitCheck, &QTimer::timeout, &loop, [&loop] {
        if (programQuits()) loop.quit();
    });
    quitCheck.start(QuitCheckMs);

    // Set only while exec() runs, so cancel() quits a loop only during a wait.
    loop_ = &loop;
    loop.exec();
    loop_ = nullptr;
    if (done) return Outcome::Done;
    // A finished job counts as Done even when the deadline or a cancel came in the same loop pass.
    return cancelled_ || programQuits() ? Outcome::Cancelled : Outcome::TimedOut;
}

void EventWait::cancel() {
    cancelled_ = true;
    if (loop_) loop_->quit();
}
