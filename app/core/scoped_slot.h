// ScopedSlot: puts a value into a process-wide slot for the lifetime of the guard and puts the
// previous value back when the guard goes, however its scope ends (normally, by an exception, or
// by a failed test assertion returning early).
//
// A slot is a function `Value install(Value)` that replaces the slot's value and returns the
// previous one (Clock::install, NotificationService::install, installDatabaseFactory, ...). Each
// slot's header names its guard (`using ScopedClock = ScopedSlot<Clock*, &Clock::install>;`).
//
// Ownership: a raw-pointer slot does not own what it holds; whoever installs a value keeps it
// alive for the guard's lifetime. A guard keeps the previous value (for shared pointers and
// functions: the previous object) alive until it puts it back.
// Thread: that of the slot (the UI thread for all of the app's slots). Guards of one slot nest:
// destroy them in the reverse order of their making, as scopes do.
#pragma once

#include <utility>

namespace dayvane {

template <typename Value, Value (*Install)(Value)>
class ScopedSlot {
public:
    explicit ScopedSlot(Value value) : _previous(Install(std::move(value))) {}
    ~ScopedSlot() { restore(); }

    ScopedSlot(const ScopedSlot&) = delete;
    ScopedSlot& operator=(const ScopedSlot&) = delete;

    // Puts the previous value back now, before the scope ends; the guard then does nothing more.
    void restore() {
        if (_restored) return;
        _restored = true;
        Install(std::move(_previous));
    }

private:
    Value _previous;
    bool _restored = false;
};

}  // namespace dayvane
