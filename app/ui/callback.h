// Calling a widget's callback safely.
#pragma once

#include <utility>

// Calls a copy of `callback` (when set). A callback often rebuilds the screen, and the rebuild
// hands the calling widget new inputs, replacing the very function object that is running.
template <typename Callback, typename... Args>
void invokeCallback(const Callback& callback, Args&&... args) {
    if (!callback) return;
    Callback copy = callback;
    copy(std::forward<Args>(args)...);
}
