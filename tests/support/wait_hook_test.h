#pragma once

#include "mail/network_wait_hook.h"

#include <gtest/gtest.h>

#include <functional>

// A fixture with the process's network wait hook: it counts the idle moments
// at which the interface would be serviced and runs `onIdle` at each.
class WaitHookTest : public ::testing::Test {
protected:
    int calls = 0;
    std::function<void()> onIdle;
    NetworkWaitHook waitHook{[this] {
        ++calls;
        if (onIdle) onIdle();
    }};
};
