#include "recurrence.h"

#include "repeat_rule.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace dayvane {

namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;
constexpr qint64 kWeekHours = 168;

LocalDateTime hoursLater(const LocalDateTime& t, qint64 hours) { return t.addSeconds(hours * kHour); }

// `months` later on the same day of the month (overflowing into the month after when it lacks it).
LocalDateTime monthsLater(const LocalDateTime& d, int months) {
    return LocalDateTime::local(d.year(), d.month() + months, d.day(), d.hour(), d.minute(), d.second());
}

// The first day of the month `months` after d's, at d's clock time.
LocalDateTime firstOfMonthLater(const LocalDateTime& d, int months) {
    return LocalDateTime::local(d.year(), d.month() + months, 1, d.hour(), d.minute(), d.second());
}

// The same nth weekday `months` later; a fifth weekday that month lacks becomes its last day.
LocalDateTime sameNthWeekdayLater(const LocalDateTime& d, int months) {
    const int k = weekdayOccurrenceInMonth(d.day()) - 1;
    const int w = d.weekday();
    LocalDateTime t = hoursLater(firstOfMonthLater(d, months), qint64(k) * kWeekHours);
    while (t.weekday() != w) t = t.addSeconds(kDay);
    const int monthAfter = (d.month() + months) % 12 + 1;
    while (t.month() == monthAfter) t = t.addSeconds(-kDay);
    return t;
}

int toIntOrThrow(qint64 value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw std::range_error("day of month out of range: " + std::to_string(value));
    return static_cast<int>(value);
}

// `months` later, on day `origRepeats` or the month's last day when it is shorter.
LocalDateTime clampToDayLater(const LocalDateTime& n, int months, qint64 origRepeats) {
    LocalDateTime f = firstOfMonthLater(n, months);
    const int length = LocalDateTime::local(f.year(), f.month() + 1, 0).day();
    const int day = toIntOrThrow(std::min<qint64>(origRepeats, length));
    return LocalDateTime::local(f.year(), f.month(), day, f.hour(), f.minute(), f.second());
}

}  // namespace

LocalDateTime nextRepeatDate(const LocalDateTime& datum, qint64 repeats, qint64 origRepeats) {
    const RepeatRule& rule = repeatRule(repeats);
    const RepeatStep step = rule.step;
    switch (rule.kind) {
        case RepeatKind::Daily:
        case RepeatKind::Weekly:
        case RepeatKind::EveryOtherWeek: return hoursLater(datum, step.hours);
        case RepeatKind::Weekdays: {
            const LocalDateTime next = hoursLater(datum, step.hours);
            if (next.weekday() == 6) return hoursLater(next, 48);
            if (next.weekday() == 7) return hoursLater(next, 24);
            return next;
        }
        case RepeatKind::MonthlyOnDay:
        case RepeatKind::Yearly: return monthsLater(datum, step.months);
        case RepeatKind::MonthlyOnNthWeekday: return sameNthWeekdayLater(datum, step.months);
        case RepeatKind::LastDayOfMonth: return firstOfMonthLater(datum, step.months + 1).addSeconds(-kDay);
        case RepeatKind::MonthlyOnStoredDay: return clampToDayLater(datum, step.months, origRepeats);
        case RepeatKind::None:
        case RepeatKind::NoRule: break;
    }
    return datum;
}

}  // namespace dayvane
