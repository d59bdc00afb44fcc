/*
 * Routes each read of the current time through one installed Clock, a file-level SystemClock
 * unless another is installed.
 */
#include "clock.h"

#include <chrono>

namespace dayvane {

namespace {
SystemClock systemClock;
Clock* installed = &systemClock;
}  // namespace

LocalDateTime Clock::now() { return installed->currentTime(); }

Clock* Clock::install(Clock* clock) {
    Clock* previous = installed;
    // nullptr is never stored, so now() can always dereference the installed pointer.
    installed = clock ? clock : &systemClock;
    return previous;
}

LocalDateTime SystemClock::currentTime() const {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    qint64 us = std::chrono::duration_cast<std::chrono::microseconds>(since).count();
    return LocalDateTime::fromMicrosecondsSinceEpoch(us, false);
}

}  // namespace dayvane
