// Reminders that fell due while the program was not running, and the one notification that tells
// the user about them at the next start.
//
// A reminder counts as missed when its fire time (appointment time minus `early` minutes when
// early > 0) lies after the last time the program was known to run and at or before now, and its
// appointment time has passed too. A reminder whose appointment is still ahead is not counted: the
// start-up pass shows it late on its own (AlarmHelper::setAlarm). Repeating appointments count
// every occurrence in between, stepped with the same rules as the pass (recurrence.h) from the
// date the store holds; one-offs count once. Done one-offs are not counted: the pass marks an
// appointment done only after its time, while the program ran, so its reminder lies before the
// last-run time.
//
// Pure functions except collectMissedReminders (reads the store). Thread: the UI thread.
#pragma once

#include "appointment.h"
#include "local_date_time.h"
#include "notification_service.h"

#include <QDate>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace dayvane {

struct MissedReminder {
    LocalDateTime appointmentTime;
    QString text;
    bool operator==(const MissedReminder&) const = default;
};

// The missed reminders of `appointments` between `lastRun` (exclusive) and `now` (inclusive),
// ordered by appointment time, then text. Rows that repeat without a rule (codes 9 to 28) count
// once. At most kMaxOccurrencesPerAppointment occurrences of one appointment are counted.
QList<MissedReminder> missedReminders(const QList<Appointment>& appointments, const LocalDateTime& lastRun,
                                      const LocalDateTime& now);
inline constexpr int kMaxOccurrencesPerAppointment = 100'000;

// Reads what the store holds for a catch-up at `now` (DatabaseHelper::getPastAppointments) and
// returns missedReminders() of it. Store errors reach the caller.
QCoro::Task<QList<MissedReminder>> collectMissedReminders(LocalDateTime lastRun, LocalDateTime now);

// The notification's identifier; its default action ("default") asks to open the first missed day.
inline const QString kMissedRemindersIdentifier = QStringLiteral("missed-reminders");
inline constexpr int kMissedRemindersListed = 5;

// "1 reminder while Dayvane was closed", "3 reminders while Dayvane was closed".
QString missedRemindersTitle(qsizetype count);
// One line per reminder for the first five ("Mon, Oct 19, 9:00 AM  Vitamins"), then "and N more".
QString missedRemindersBody(const QList<MissedReminder>& missed);
// The whole notification: title, body, the default action, app name "Dayvane". `missed` must not
// be empty.
NotificationRequest missedRemindersNotification(const QList<MissedReminder>& missed);
// The day of the earliest missed reminder.
QDate firstMissedDay(const QList<MissedReminder>& missed);

}  // namespace dayvane
