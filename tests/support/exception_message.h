#pragma once

#include <QString>

// The message of the `Exception` that `action` raises, or "(nothing raised)";
// another exception type propagates and fails the test.
template <typename Exception, typename Action>
QString messageOf(Action action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.message();
    }
    return QStringLiteral("(nothing raised)");
}
