// The source of "now" for everything that depends on the current time (reminders, today's cell,
// the list's start day). Production code reads Clock::now(); tests install a FakeClock.
//
// Thread: read and replaced on the UI thread only. The installed clock is not owned: whoever
// installs one keeps it alive until it is replaced (ScopedClock does both).
#pragma once

#include "local_date_time.h"
#include "scoped_slot.h"

namespace dayvane {

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime currentTime() const = 0;

    // The current local time from the installed clock (the system clock unless replaced).
    static LocalDateTime now();
    // Installs `clock`; nullptr restores the system clock. Returns the previous one.
    static Clock* install(Clock* clock);
};

class SystemClock final : public Clock {
public:
    LocalDateTime currentTime() const override;
};

// A clock that stands still until moved.
class FakeClock final : public Clock {
public:
    explicit FakeClock(LocalDateTime start) : _now(start) {}
    LocalDateTime currentTime() const override { return _now; }
    void set(LocalDateTime value) { _now = value; }
    void advanceMicroseconds(qint64 us) { _now = _now.addMicroseconds(us); }

private:
    LocalDateTime _now;
};

// Installs a clock for the lifetime of the guard and restores the previous one afterwards.
using ScopedClock = ScopedSlot<Clock*, &Clock::install>;

}  // namespace dayvane
