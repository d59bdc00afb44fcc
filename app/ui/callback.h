// Calling a widget's callback safely.
#pragma once

#include "uncaught_errors.h"

#include <exception>
#include <utility>

namespace dayvane {

// Calls a copy of `callback` (when set). A callback often rebuilds the screen, and the rebuild
// hands the calling widget new inputs, replacing the very function object that is running.
// Callbacks run inside event handlers, which must not throw (Qt does not carry exceptions through
// its event loop): a failure ends the callback's flow and goes to reportUncaughtError.
template <typename Callback, typename... Args>
void invokeCallback(const Callback& callback, Args&&... args) {
    if (!callback) return;
    Callback copy = callback;
    try {
        copy(std::forward<Args>(args)...);
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

}  // namespace dayvane
