// Reminders that the desktop could not show, and who shows them instead.
//
// When a reminder falls due and the notification service cannot show it, even after its set-up
// was run again (no notification server on the session bus, or one that refuses), AlarmHelper
// hands the reminder to the installed handler. The program installs one for the whole process that
// shows it in a window of the app's own (app/ui/undelivered_reminder_window.h); tests swap it only
// through ScopedUndeliveredReminderHandler.
//
// Thread: installed, read and called on the UI thread.
// Failure: a handler must not throw. Without a handler AlarmHelper reports the failure through
// reportUncaughtError instead, and the reminder's entry stays in its map (nobody saw it).
#pragma once

#include "scoped_slot.h"

#include <QString>

#include <functional>

namespace dayvane {

struct UndeliveredReminder {
    QString title;   // the reminder's time, as in the notification ("9:05 AM")
    QString body;    // the appointment's text
    QString reason;  // why the desktop did not show it: one line, for diagnostics
};

using UndeliveredReminderHandler = std::function<void(const UndeliveredReminder&)>;

// Replaces the handler (an empty function uninstalls it) and returns the previous one.
UndeliveredReminderHandler installUndeliveredReminderHandler(UndeliveredReminderHandler handler);
// The installed handler; empty when none is.
const UndeliveredReminderHandler& undeliveredReminderHandler();

// Installs a handler for the lifetime of the guard and restores the previous one afterwards.
using ScopedUndeliveredReminderHandler =
    ScopedSlot<UndeliveredReminderHandler, &installUndeliveredReminderHandler>;

}  // namespace dayvane
