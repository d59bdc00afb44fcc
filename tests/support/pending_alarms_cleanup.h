// test::PendingAlarmsCleanup: cancels every reminder that is still armed when it goes, without
// letting the cancellations' lines through, and forgets which reminders were shown (the next
// test's store hands out the same ids again).
//
// The scheduler's timer map is process-wide: a reminder left armed by one test would fire into a
// later one. A fixture that arms reminders holds one as its last member, so that it goes first,
// while the store, the clock and the notification service are still installed; it runs however
// the test ended. UI thread only.
#pragma once

#include "alarm_helper.h"
#include "await.h"
#include "capture_stdout.h"

namespace dayvane {

namespace test {

class PendingAlarmsCleanup {
public:
    PendingAlarmsCleanup() = default;
    ~PendingAlarmsCleanup() {
        StdoutCapture quiet;
        for (qint64 id : AlarmHelper::instance().pendingIds()) awaitTask(AlarmHelper::instance().cancelAlarm(id));
        AlarmHelper::forgetShownReminders();
        AlarmHelper::forgetSnoozes();
    }
    PendingAlarmsCleanup(const PendingAlarmsCleanup&) = delete;
    PendingAlarmsCleanup& operator=(const PendingAlarmsCleanup&) = delete;
};

}  // namespace test

}  // namespace dayvane
