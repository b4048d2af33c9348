#pragma once

#include <QDeadlineTimer>

#include <functional>
#include <span>
#include <thread>

struct pollfd;

// Keeps the user interface alive while the connection layer waits: at the
// idle moments of a wait it runs the hook the application installed (the
// application's full message processing). One per process; only the thread
// that created it is serviced, every other thread waits without it.
class NetworkWaitHook {
public:
    using ProcessMessagesHook = std::function<void()>;

    // Registers this object as the process's network wait hook; a second one fails
    // with NetworkError "Only one NetworkWaitHook can exist per application.".
    explicit NetworkWaitHook(ProcessMessagesHook processMessages);
    ~NetworkWaitHook();
    NetworkWaitHook(const NetworkWaitHook&) = delete;
    NetworkWaitHook& operator=(const NetworkWaitHook&) = delete;

    bool active = true;
    int idleSliceMs = 250;
    bool onlyWhenIdle = true;

    // The registered hook when it is active and the caller runs on its thread; otherwise none.
    static NetworkWaitHook* forCurrentThread();

    // Runs the hook when the moment is idle, or always when onlyWhenIdle is false.
    void processEvents(bool idle);

    // Ends every wait on this thread from now on: the waiting connection is
    // closed and its operation fails, so a program that quits never waits on
    // a server first. There is no way back.
    void cancelWaits() { waitsCancelled_ = true; }
    bool waitsCancelled() const { return waitsCancelled_; }

private:
    ProcessMessagesHook processMessages_;
    bool waitsCancelled_ = false;
    std::thread::id thread_;
};

enum class WaitOutcome { Ready, TimedOut, Interrupted };

// Every wait of the connection layer: polls `entries` until one is ready or
// `deadline` passes. On the hook's thread it waits in slices of at most
// `maxSliceMs` and the hook's idle slice, and runs the hook after each slice
// (an idle moment when nothing became ready); elsewhere in one piece, or in
// slices of 50 ms when `interrupted` can end it from another thread. The wait
// is Interrupted, before any slice and after the one that ended it, once the
// hook's waits are cancelled or `interrupted` says so.
WaitOutcome waitWithHook(std::span<pollfd> entries, const QDeadlineTimer& deadline, int maxSliceMs,
                         const std::function<bool()>& interrupted = {});
