#pragma once

#include <QObject>
#include <functional>

class QEventLoop;

// Waits for an asynchronous job (a keyring request, a command) while the
// event loop runs, so the windows stay alive and a keyring can show its unlock
// prompt. The wait ends when the job is done, when its time is up, when
// cancel() is called from a handler that runs meanwhile, or when the program
// quits (the network wait hook's waits are cancelled).
class EventWait {
public:
    enum class Outcome { Done, TimedOut, Cancelled };

    // `start` begins the job and connects its end to `done`, with `scope` as
    // the connection's context: once run() returns, `done` is never called.
    using Start = std::function<void(QObject& scope, const std::function<void()>& done)>;
    Outcome run(int timeoutMs, const Start& start);

    void cancel();

private:
    QEventLoop* loop_ = nullptr;
    bool cancelled_ = false;
};
