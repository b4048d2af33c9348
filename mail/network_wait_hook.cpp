#include "mail/network_wait_hook.h"

#include "mail/mail_error.h"

namespace {
NetworkWaitHook* registered = nullptr;
}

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
