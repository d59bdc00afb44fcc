/*
 * Finds the reminders that fell due between the last run and now among stored appointments, then
 * renders that list as one notification. missedReminders tests each one-off once; for a repeating
 * row it starts at the first occurrence that could still fire after lastRun (firstRepeatDateFrom)
 * and steps with nextRepeatDate until the appointment time reaches now. collectMissedReminders
 * feeds it the store's past rows. The title, body, notification and firstMissedDay helpers all
 * read the sorted list it returns.
 */
#include "missed_reminders.h"

#include "database_helper.h"
#include "date_text.h"
#include "recurrence.h"

#include <algorithm>

namespace dayvane {

namespace {

constexpr qint64 kMicrosecondsPerMinute = 60'000'000;
// Done one-offs are never missed (see the header); the catch-up's read needs no look-back for them.
constexpr int kNoDoneDays = 0;

// `early` is in minutes: an appointment at 9:00 with early 15 fires at 8:45; zero or negative
// early fires at the appointment time itself.
LocalDateTime fireTimeAt(const LocalDateTime& appointmentTime, qint64 early) {
    return early > 0 ? appointmentTime.addMicroseconds(-early * kMicrosecondsPerMinute) : appointmentTime;
}

// The weekday and month names are cut to their first three letters, then come the day number, the
// formatted time and the reminder's text.
QString line(const MissedReminder& reminder) {
    const LocalDateTime& t = reminder.appointmentTime;
    return weekdayName(t.weekday()).left(3) + QStringLiteral(", ") + monthName(t.month()).left(3) +
           QLatin1Char(' ') + QString::number(t.day()) + QStringLiteral(", ") +
           formatTime(TimeOfDay{t.hour(), t.minute()}) + QStringLiteral(": ") + reminder.text;
}

}  // namespace

QList<MissedReminder> missedReminders(const QList<Appointment>& appointments, const LocalDateTime& lastRun,
                                      const LocalDateTime& now) {
    QList<MissedReminder> missed;
    // An empty or backwards window cannot hold a fire time after lastRun and at or before now.
    if (now <= lastRun) return missed;
    for (const Appointment& stored : appointments) {
        // Only done one-offs are skipped; a done repeating row still has occurrences to step
        // through.
        if (stored.done != 0 && stored.repeats <= 0) continue;
        auto take = [&](const Appointment& occurrence) {
            const LocalDateTime at = occurrence.appointmentTime();
            const LocalDateTime fire = fireTimeAt(at, occurrence.early);
            // Example: lastRun 8:00, now 9:30. An appointment at 9:00 with early 15 fires at 8:45
            // and is taken. One at 10:00 with early 120 fires at 8:00, which is not after lastRun,
            // and its time is still ahead, so it is not taken.
            if (fire > lastRun && fire <= now && at < now) missed.append({at, occurrence.text});
        };
        if (stored.repeats <= 0) {
            take(stored);
            continue;
        }
        // The first occurrence whose reminder can lie after lastRun: appointment time at or after
        // lastRun + early. Earlier ones fired before the program last ran.
        const qint64 early = std::max<qint64>(0, stored.early);
        Appointment occurrence = stored;
        // Example: lastRun Monday 8:00, early 60, so the start is Monday 9:00. A daily row at 8:30
        // starts on Tuesday, because Monday's reminder fired at 7:30, before lastRun.
        occurrence.datum = firstRepeatDateFrom(stored.datum, stored.repeats, stored.origRepeats, stored.wann.hour,
                                               stored.wann.minute, lastRun.addMicroseconds(early * kMicrosecondsPerMinute));
        // The cap bounds the loop for a frequent row after a long absence.
        for (int counted = 0; counted < kMaxOccurrencesPerAppointment && occurrence.appointmentTime() < now; ++counted) {
            take(occurrence);
            const LocalDateTime next = nextRepeatDate(occurrence.datum, occurrence.repeats, occurrence.origRepeats);
            // nextRepeatDate returns the date unchanged for a code without a rule, so without this
            // check the loop would append the same occurrence until the cap.
            if (next.startOfDay() <= occurrence.datum.startOfDay()) break;  // a code without a rule
            occurrence.datum = next;
        }
    }
    // Ties on both time and text keep the order of the store's rows.
    std::stable_sort(missed.begin(), missed.end(), [](const MissedReminder& a, const MissedReminder& b) {
        if (a.appointmentTime != b.appointmentTime) return a.appointmentTime < b.appointmentTime;
        return a.text < b.text;
    });
    return missed;
}

QCoro::Task<QList<MissedReminder>> collectMissedReminders(LocalDateTime lastRun, LocalDateTime now) {
    const QList<Appointment> stored = co_await DatabaseHelper::instance().getPastAppointments(now, kNoDoneDays);
    co_return missedReminders(stored, lastRun, now);
}

// Only a count of exactly 1 takes the singular.
QString missedRemindersTitle(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" reminder") : QStringLiteral(" reminders")) +
           QStringLiteral(" while Dayvane was closed");
}

QString missedRemindersBody(const QList<MissedReminder>& missed) {
    QStringList lines;
    // Example: 7 missed reminders give 5 lines, then "and 2 more".
    for (qsizetype i = 0; i < missed.size() && i < kMissedRemindersListed; ++i) lines << line(missed[i]);
    if (missed.size() > kMissedRemindersListed)
        lines << QStringLiteral("and ") + QString::number(missed.size() - kMissedRemindersListed) + QStringLiteral(" more");
    return lines.join(QLatin1Char('\n'));
}

NotificationRequest missedRemindersNotification(const QList<MissedReminder>& missed) {
    NotificationRequest request;
    request.identifier = kMissedRemindersIdentifier;
    request.title = missedRemindersTitle(missed.size());
    request.body = missedRemindersBody(missed);
    request.actions = {kDefaultActionKey, QStringLiteral("Open Dayvane")};
    request.appName = QStringLiteral("Dayvane");
    return request;
}

QDate firstMissedDay(const QList<MissedReminder>& missed) {
    // An empty list gives an invalid QDate.
    if (missed.isEmpty()) return {};
    const LocalDateTime& t = missed.first().appointmentTime;
    return QDate(t.year(), t.month(), t.day());
}

}  // namespace dayvane
