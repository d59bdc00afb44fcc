/*
 * Builds the month grid and the day set that marks days with appointments. buildCalendar appends
 * cells for the previous month's tail, the month itself and the next month's head to a week
 * buffer, closing a row at every seventh cell, until six rows exist. DaySet compares days through
 * an integer key built from year, month and day, so the time of day never counts.
 */
#include "calendar_day.h"

#include "date_text.h"

namespace dayvane {

QString CalendarDay::label() const { return QString::number(date.day()); }

qint64 DaySet::key(const LocalDateTime& day) {
    // For example, 2 May 2026 gives 20260502; months and days below 100 keep the keys distinct.
    return static_cast<qint64>(day.year()) * 10000 + day.month() * 100 + day.day();
}

void DaySet::insert(const LocalDateTime& day) { _days.insert(key(day)); }

bool DaySet::contains(const LocalDateTime& day) const { return _days.contains(key(day)); }

bool isSameDay(const LocalDateTime& a, const LocalDateTime& b) {
    return a.year() == b.year() && a.month() == b.month() && a.day() == b.day();
}

QList<QList<CalendarDay>> buildCalendar(const LocalDateTime& month, const LocalDateTime& selectedDay,
                                         const DaySet& appointmentDays, const LocalDateTime& today) {
    const int year = month.year();
    const int monthNumber = month.month();
    const LocalDateTime first = LocalDateTime::local(year, monthNumber, 1);
    // Relies on LocalDateTime::local rolling day 0 back to the previous month's last day. For
    // example, (2024, 3, 0) gives 29 February.
    const int daysInMonth = LocalDateTime::local(year, monthNumber + 1, 0).day();
    const int daysInPrevious = LocalDateTime::local(year, monthNumber, 0).day();
    // The modulo turns a weekday numbered 7 into 0; the result is also the number of leading
    // cells.
    const int leading = first.weekday() % 7;  // Sunday = 0 ... Saturday = 6

    QList<QList<CalendarDay>> weeks;
    QList<CalendarDay> week;
    auto add = [&](const LocalDateTime& date, bool isCurrentMonth) {
        CalendarDay day;
        day.date = date;
        day.isCurrentMonth = isCurrentMonth;
        // Limited to the displayed month, so a trailing cell that falls on today is not marked;
        // selection has no such limit.
        day.isToday = isCurrentMonth && isSameDay(date, today);
        day.hasAppointments = appointmentDays.contains(date);
        day.isSelected = isSameDay(date, selectedDay);
        week.append(day);
        if (week.size() == 7) {
            weeks.append(week);
            week.clear();
        }
    };

    // n counts down so the earlier month's days come in ascending order. For example, leading 3
    // with a 30-day previous month gives 28, 29, 30. Month 0 is relied on to mean December of the
    // year before.
    for (int n = leading - 1; n >= 0; --n) add(LocalDateTime::local(year, monthNumber - 1, daysInPrevious - n), false);
    for (int d = 1; d <= daysInMonth; ++d) add(LocalDateTime::local(year, monthNumber, d), true);
    int k = 1;
    while (!week.isEmpty()) add(LocalDateTime::local(year, monthNumber + 1, k++), false);
    // At most 6 leading cells plus 31 days fit in six rows, so this only adds whole extra weeks of
    // the next month, making 42 cells.
    while (weeks.size() < 6) {
        for (int i = 0; i < 7; ++i) add(LocalDateTime::local(year, monthNumber + 1, k++), false);
    }
    return weeks;
}

const QStringList& weekDayLabels() {
    static const QStringList labels{u"Su"_qs, u"Mo"_qs, u"Tu"_qs, u"We"_qs, u"Th"_qs, u"Fr"_qs, u"Sa"_qs};
    return labels;
}

QString monthTitle(const LocalDateTime& month) {
    return monthName(month.month()) + QLatin1Char(' ') + QString::number(month.year());
}

}  // namespace dayvane
