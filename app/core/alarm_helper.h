// The reminder scheduler: one-shot timers that raise a desktop notification at an appointment's
// time minus its early offset, and the start-up catch-up of appointments whose time has passed.
//
// Owner: the process. instance() is made on first use; the timer map (_windowsTimers) lives until
// the process ends, and no timer outlives it.
// Thread: the UI thread only. Every operation runs on the UI event loop, and so do the timers
// (Qt::PreciseTimer, single shot). All "now" readings come from Clock::now().
// Failure: store errors (DatabaseHelper) reach the caller of the pass or of setAlarm.
// initNotifications() raises when no notification service is installed; a service that answers
// set-up with false is not an error here. The scheduler remembers that answer: a reminder that
// falls due while the last set-up had not succeeded, or whose show fails, runs the set-up again
// and then shows (a notification server that started after the app still gets it). A reminder the
// service still cannot show goes to the undelivered-reminder handler (undelivered_reminder.h),
// which shows it in the app's own window, and its entry leaves the map; with no handler installed
// the failure goes to reportUncaughtError and the entry stays until it is cancelled or replaced.
// Snooze: each reminder notification carries the actions "Snooze 10 minutes" and "Dismiss";
// handleAction() takes what the user chose. A snoozed reminder is shown again, with the same title,
// text and actions, 10 minutes (of wall-clock time) after the snooze; its timer is re-armed after a
// wake or a clock change like the reminders' (rearmFromFireTimes). Snoozes live in memory only and
// end with the process.
// Diagnostics: lines starting "quenmoor.dayvane.alarmhelper: " on standard output, each flushed.
#pragma once

#include "appointment.h"
#include "local_date_time.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace dayvane {

struct NotificationRequest;
struct NotificationAction;

class AlarmHelper {
public:
    static AlarmHelper& instance();

    // Sets up the notification service (app name "Dayvane", shortcut policy "requireCreate") and
    // remembers whether it succeeded. Must complete before any reminder can fire.
    static QCoro::Task<void> initNotifications();

    // The start-up pass: processPastRepeats(), then setAlarm() for each of the first 50
    // appointments of the 7 days from today's midnight whose appointment time is before now + 48 h.
    QCoro::Task<void> scheduleUpcomingAlarms();

    // Catch-up of every appointment whose appointment time has passed (up to now): a past one-off
    // is marked done, a past repeating one of any age is moved on to its first occurrence at or
    // after now, in one move (DatabaseHelper::tryReschedule with now). Done one-offs of the last
    // 30 days are looked at too (their line only); older ones are not read at all.
    // All marks and moves of one pass are stored in one transaction (DatabaseHelper::apply),
    // committed once: a pass that fails, or a process killed during it, leaves the file as it
    // was, and the next start does the pass again. The lines are those of the calls one by one.
    QCoro::Task<void> processPastRepeats();

    // Arms (or re-arms) the reminder of one stored appointment. Fire time = appointment time minus
    // `early` minutes when early > 0. More than 28 whole days past: ignored. 1 ms to 9,999 ms
    // ahead: ignored. Otherwise past: when the appointment time has passed too, a repeating
    // appointment is moved to its first occurrence from now on (no timer); when the appointment is
    // still ahead, its reminder fires at the next turn of the loop (late) and the appointment stays.
    // Otherwise armed; a fire time less than 1 ms ahead fires at the next turn of the loop.
    // A reminder is shown at most once per occurrence (id and appointment time) in a run: an
    // occurrence that fired already is not armed again. An appointment without an id is skipped
    // silently.
    QCoro::Task<void> setAlarm(Appointment appointment);

    // Drops the reminder of one appointment, and its snooze, if any; an id without a timer only
    // writes the log line.
    QCoro::Task<void> cancelAlarm(qint64 id);

    // Re-arms every waiting reminder from its fire time, rebuilt in the current time zone from the
    // calendar day and time of day it was armed for, against Clock::now(): for use after the
    // machine woke up, the wall clock was set or the time zone changed, when the delays the
    // timers were started with no longer lead to the fire times. A reminder whose fire time has
    // passed fires at the next turn of the loop; the others wait for the corrected delay, so a
    // clock set back never fires one early. Each id keeps its one timer, restarted; entries whose
    // notification is being handed over are left alone. Writes no lines and touches no store.
    void rearmFromFireTimes();

    // The user's choice on a reminder notification (identifier: the appointment id): "snooze" shows
    // it again kSnoozeMinutes later (a second snooze of the same reminder moves that time), "dismiss"
    // drops a snooze still waiting. Other identifiers and actions are ignored. A reminder shown in
    // an earlier run, or never shown, cannot be snoozed (one line says so).
    void handleAction(const NotificationAction& action);
    static constexpr qint64 kSnoozeMinutes = 10;
    // The actions every reminder notification carries, as key/label pairs.
    static const QStringList& reminderActions();
    // The identifiers of the snoozed reminders still waiting, and when each is due.
    QList<std::pair<QString, LocalDateTime>> pendingSnoozes() const;

    // Shows `request` with the reminders' set-up retries; what the desktop cannot show goes to the
    // undelivered-reminder handler (a window of the app's own), or is raised without one. True
    // when the desktop took it.
    static QCoro::Task<bool> showNotification(NotificationRequest request);

    // What the map holds for one id (for diagnostics and tests).
    struct PendingAlarm {
        Appointment appointment;  // as passed to setAlarm
        QString title;            // "h:mm AM/PM" of wann
        LocalDateTime fireTime;
        qint64 delayMs = 0;       // the whole delay the timer was started with
        bool waiting = false;     // false once the timer has fired (the entry stays while the
                                  // notification is being handed over, or after that failed)
    };
    std::optional<PendingAlarm> pendingAlarm(qint64 id) const;
    QList<qint64> pendingIds() const;
    // Forgets which reminders were shown in this run (a store that starts over, as in tests, reuses
    // ids).
    static void forgetShownReminders();
    // Drops every waiting snooze and what was shown (tests).
    static void forgetSnoozes();

private:
    AlarmHelper() = default;

    struct TimerEntry;
    using TimerMap = std::map<qint64, std::shared_ptr<TimerEntry>>;
    static TimerMap& _windowsTimers();
    // (id, appointment time in µs) of every reminder that fired in this run.
    static std::set<std::pair<qint64, qint64>>& _shownOccurrences();
    static bool wasShown(qint64 id, const LocalDateTime& appointmentTime);
    static void forgetShownBefore(const LocalDateTime& time);
    static void _startTimer(const std::shared_ptr<TimerEntry>& entry);
    static void _startLegs(TimerEntry& entry);
    static QCoro::Task<void> _notify(std::shared_ptr<TimerEntry> entry);
    struct SnoozeEntry;
    using SnoozeMap = std::map<QString, std::shared_ptr<SnoozeEntry>>;
    static SnoozeMap& _snoozes();
    // The last request shown under each identifier in this run (what a snooze shows again).
    static std::map<QString, NotificationRequest>& _shownRequests();
    static void _startSnoozeTimer(const std::shared_ptr<SnoozeEntry>& entry, qint64 delayMs);
    static QCoro::Task<void> _showSnoozed(std::shared_ptr<SnoozeEntry> entry);

    static QCoro::Task<void> _showOnDesktop(NotificationRequest request);
    static QCoro::Task<bool> _setUpNotifications();
    // The answer of the latest set-up: false until one succeeded, and again after a failed show.
    static bool _notificationsReady;
};

// The reminder's title for a time of day: "12:05 AM" for 0:05, "12:00 PM" for 12:00, "1:07 PM"
// for 13:07.
QString alarmTitle(TimeOfDay wann);

}  // namespace dayvane
