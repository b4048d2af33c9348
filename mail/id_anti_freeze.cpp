/*
 * Keeps a single process-wide anti-freeze registration. The constructor refuses a second object
 * while one is registered, and the destructor clears the registration only when it holds this
 * object. ForCurrentThread hands the object out only while it is Active and only on its creating
 * thread. DoProcess runs the hook only when the moment is idle, unless OnlyWhenIdle is false.
 */
#include "mail/id_anti_freeze.h"

#include "mail/id_exception.h"

namespace {
TIdAntiFreeze* registered = nullptr;
}

TIdAntiFreeze::TIdAntiFreeze(ProcessMessagesHook processMessages)
    : processMessages_(std::move(processMessages)), thread_(std::this_thread::get_id()) {
    if (registered) throw EIdException(QStringLiteral("Only one TIdAntiFreeze can exist per application."));
    registered = this;
}

TIdAntiFreeze::~TIdAntiFreeze() {
    if (registered == this) registered = nullptr;
}

TIdAntiFreeze* TIdAntiFreeze::ForCurrentThread() {
    if (registered && registered->Active && registered->thread_ == std::this_thread::get_id()) return registered;
    return nullptr;
}

void TIdAntiFreeze::DoProcess(bool idle) {
    if (!Active || (OnlyWhenIdle && !idle) || !processMessages_) return;
    processMessages_();
}
