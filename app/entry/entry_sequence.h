// The app's entry sequence, run once by the entry point on the UI thread:
//   1. binding initialisation (the notification client over the engine's channel),
//   2. SQLite warm-up, 3. the database factory,
//   4. AlarmHelper::initNotifications, 5. AlarmHelper::instance().scheduleUpcomingAlarms(),
//   6. the root view handed to the engine,
// then the watchers of wake, clock and zone changes and the day roll (ReminderRefresher) start,
// and the sync (sync_wiring.h) starts once the root has painted its first frame.
// Before step 4 the sequence installs the undelivered-reminder handler (a window of the app's own
// for a reminder that the desktop cannot show) for the whole process.
// Each step starts when the one before has finished.
//
// Failure: runEntrySequence raises the first step's error; no later step runs and no root is
// handed over. startApp turns such an error into one line on standard error, a message box
// naming the problem, and exit code 1, instead of leaving an invisible process behind.
// The calendar file is opened as a step of its own before the pass (store_opening.h): when it
// cannot be used, the user is told which file and why, and chooses to quit (exit code 1), try
// again, or, for a damaged file, keep it aside and start empty. Once the file is open, a failing
// start-up pass no longer stops the start: the root is handed over, the failure is shown as a
// notice (pass_failure_notice.h), and the next pass (midnight, wake) runs it again.
#pragma once

#include "dayvane/app_binding.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>

namespace dayvane {

QCoro::Task<void> runEntrySequence(const DayvaneAppBinding* binding);

// Makes the root view of step 6.
QWidget* makeRootView();

// Runs the sequence; `onFailure` receives the error's one-line description.
QCoro::Task<void> startApp(const DayvaneAppBinding* binding, std::function<void(const QString&)> onFailure);

// The failure path of the running program: message box, then exit code 1.
void showStartFailureAndExit(const QString& description);

}  // namespace dayvane
