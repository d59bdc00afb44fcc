// Keeps the reminders right while the program runs for days, sleeps with the machine or sees its
// wall clock or time zone change.
//
// The reminder timers count the event loop's monotonic clock, which stands still while the
// machine is suspended and does not follow a wall clock that is set. ReminderRefresher answers the
// events that the timers cannot see:
//   - resumed() and wallClockChanged(): every waiting reminder is re-armed from its fire time
//     (AlarmHelper::rearmFromFireTimes); then, when the local day is no longer the one the latest
//     reminder pass ran for, the pass runs again, otherwise the day-roll timer is recomputed;
//   - the day-roll timer, one single-shot QTimer aimed at the next local midnight after the day of
//     the latest pass: at midnight the pass (AlarmHelper::scheduleUpcomingAlarms, unchanged, with
//     its usual lines) runs again, so the catch-up moves passed appointments on and the next
//     48 hours are armed. setAlarm replaces a timer of the same id, so nothing is armed twice,
//     and timers outside the pass's window (such as one the editor armed) are left as they are.
// After each such pass, dayChanged() tells the screens to rebuild.
//
// Nothing here polls: between events the only timer is the day roll (one wake-up a day). The
// events come from platform watchers (login manager, wall-clock timer file descriptor, time-zone
// file) that the app entry connects; tests call the slots directly with a FakeClock.
//
// Owner: the app entry uses instance(), made on first use and never destroyed; tests may make
// their own, which must outlive any pass it started. Thread: the UI thread only.
// Failure: a failing pass is reported through passFailed (pass_failure_notice.h: a line, and a
// notice the user sees once per distinct failure); dayChanged() is still emitted and the day roll
// armed again. After a failed pass the next event (midnight, wake, clock change) runs the pass
// again even on the same day.
#pragma once

#include "local_date_time.h"

#include <QDate>
#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

namespace dayvane {

class ReminderRefresher : public QObject {
    Q_OBJECT
public:
    ReminderRefresher();
    static ReminderRefresher& instance();

    // Called once the start-up pass has run; `passDay` is the local day it ran for, `passFailed`
    // whether it failed (the next event then retries it). Arms the day roll. Events that arrive
    // before start() are ignored.
    void start(QDate passDay, bool passFailed = false);

    // The machine woke from sleep (the login manager's PrepareForSleep(false)).
    void resumed();
    // The wall clock was set, or the time zone changed (the zone already re-read).
    void wallClockChanged();

    // For diagnostics and tests.
    QDate passDay() const { return _passDay; }
    bool isPassRunning() const { return _running; }
    bool isDayRollArmed() const { return _dayRoll.isActive(); }
    LocalDateTime nextDayRoll() const;

signals:
    // A pass for a new local day has ended (also when it failed). `previousDay` is the day of the
    // pass before it.
    void dayChanged(QDate previousDay, QDate today);
    // The machine woke from sleep (after start(); emitted before the reminders are re-armed), for
    // others who catch up after a wake, such as the sync.
    void woke();

private:
    void timeChanged();
    void armDayRoll();
    QCoro::Task<void> runPass();

    QTimer _dayRoll;
    QDate _passDay;
    bool _started = false;
    bool _running = false;
    bool _lastPassFailed = false;
};

}  // namespace dayvane
