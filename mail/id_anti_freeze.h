#pragma once

#include <functional>
#include <thread>

// Keeps the user interface alive while the connection layer waits: at the
// idle moments of a wait it runs the hook the application installed (the
// application's full message processing). One per process; only the thread
// that created it is serviced, every other thread waits without it.
class TIdAntiFreeze {
public:
    using ProcessMessagesHook = std::function<void()>;

    // Registers this object as the process's anti-freeze; a second one fails
    // with EIdException "Only one TIdAntiFreeze can exist per application.".
    explicit TIdAntiFreeze(ProcessMessagesHook processMessages);
    ~TIdAntiFreeze();
    TIdAntiFreeze(const TIdAntiFreeze&) = delete;
    TIdAntiFreeze& operator=(const TIdAntiFreeze&) = delete;

    bool Active = true;
    bool ApplicationHasPriority = true;
    int IdleTimeOut = 250;  // milliseconds
    bool OnlyWhenIdle = true;

    // The registered anti-freeze when it is active and the caller runs on its thread; otherwise none.
    static TIdAntiFreeze* ForCurrentThread();

    // Runs the hook when the moment is idle, or always when OnlyWhenIdle is false.
    void DoProcess(bool idle);

private:
    ProcessMessagesHook processMessages_;
    std::thread::id thread_;
};
