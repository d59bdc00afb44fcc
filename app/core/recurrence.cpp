#include "recurrence.h"

#include "repeat_rule.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace dayvane {

namespace {

// A calendar day, always normalised (month 1..12, day within the month).
struct Day {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The day's noon: never inside a daylight-saving change, so it reads back as the same date.
LocalDateTime noonOf(int year, int month, int day) { return LocalDateTime::local(year, month, day, 12); }

// The day that year-month-day names after calendar roll-over (month 13, day 0, day 32, ...).
Day dayAt(int year, int month, int day) {
    const LocalDateTime noon = noonOf(year, month, day);
    return Day{noon.year(), noon.month(), noon.day()};
}

Day daysLater(const Day& d, qint64 days) {
    if (days < std::numeric_limits<int>::min() / 2 || days > std::numeric_limits<int>::max() / 2)
        throw std::range_error("date out of range: " + std::to_string(days) + " days later");
    return dayAt(d.year, d.month, d.day + int(days));
}

int weekdayOf(const Day& d) { return noonOf(d.year, d.month, d.day).weekday(); }

// Whole days from a to b (b later is positive).
qint64 daysBetween(const Day& a, const Day& b) {
    const qint64 us = noonOf(a.year, a.month, a.day).microsecondsTo(noonOf(b.year, b.month, b.day));
    // Noon to noon is a whole number of days give or take a daylight-saving shift.
    const qint64 day = qint64(86400) * 1'000'000;
    return us >= 0 ? (us + day / 2) / day : -((-us + day / 2) / day);
}

// The wall-clock part that every occurrence of a datum keeps.
struct WallClock {
    bool startOfDay = false;
    int hour = 0, minute = 0, second = 0, millisecond = 0, microsecond = 0;
};

WallClock wallClockOf(const LocalDateTime& datum) {
    WallClock clock;
    clock.startOfDay = datum.isSameInstant(datum.startOfDay());
    clock.hour = datum.hour();
    clock.minute = datum.minute();
    clock.second = datum.second();
    clock.millisecond = datum.millisecond();
    clock.microsecond = datum.microsecond();
    return clock;
}

LocalDateTime at(const Day& d, const WallClock& clock, bool keepFraction) {
    if (clock.startOfDay) return LocalDateTime::local(d.year, d.month, d.day);
    if (!keepFraction) return LocalDateTime::local(d.year, d.month, d.day, clock.hour, clock.minute, clock.second);
    return LocalDateTime::local(d.year, d.month, d.day, clock.hour, clock.minute, clock.second, clock.millisecond,
                                clock.microsecond);
}

int toIntOrThrow(qint64 value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw std::range_error("day of month out of range: " + std::to_string(value));
    return static_cast<int>(value);
}

int daysInMonth(int year, int month) { return dayAt(year, month + 1, 0).day; }

// The day of one step of `rule` from `d` (which is normalised).
Day nextDay(const Day& d, const RepeatRule& rule, qint64 origRepeats) {
    const RepeatStep step = rule.step;
    switch (rule.kind) {
        case RepeatKind::Daily:
        case RepeatKind::Weekly:
        case RepeatKind::EveryOtherWeek: return daysLater(d, step.days);
        case RepeatKind::Weekdays: {
            const Day next = daysLater(d, step.days);
            const int weekday = weekdayOf(next);
            if (weekday == 6) return daysLater(next, 2);
            if (weekday == 7) return daysLater(next, 1);
            return next;
        }
        case RepeatKind::MonthlyOnDay:
        case RepeatKind::Yearly: return dayAt(d.year, d.month + step.months, d.day);
        case RepeatKind::MonthlyOnNthWeekday: {
            // The same nth weekday `months` later; a fifth weekday that month lacks becomes its last day.
            const int k = weekdayOccurrenceInMonth(d.day) - 1;
            const int w = weekdayOf(d);
            const Day first = dayAt(d.year, d.month + step.months, 1);
            Day t = daysLater(first, qint64(k) * 7);
            while (weekdayOf(t) != w) t = daysLater(t, 1);
            while (t.month != first.month) t = daysLater(t, -1);
            return t;
        }
        case RepeatKind::LastDayOfMonth: return dayAt(d.year, d.month + step.months + 1, 0);
        case RepeatKind::MonthlyOnStoredDay: {
            const Day first = dayAt(d.year, d.month + step.months, 1);
            const int day = toIntOrThrow(std::min<qint64>(origRepeats, daysInMonth(first.year, first.month)));
            return dayAt(first.year, first.month, day);
        }
        case RepeatKind::None:
        case RepeatKind::NoRule: break;
    }
    return d;
}

bool keepsFraction(const RepeatRule& rule) { return rule.step.months == 0; }

}  // namespace

LocalDateTime nextRepeatDate(const LocalDateTime& datum, qint64 repeats, qint64 origRepeats) {
    const RepeatRule& rule = repeatRule(repeats);
    if (rule.kind == RepeatKind::None || rule.kind == RepeatKind::NoRule) return datum;
    const Day from{datum.year(), datum.month(), datum.day()};
    return at(nextDay(from, rule, origRepeats), wallClockOf(datum), keepsFraction(rule));
}

LocalDateTime firstRepeatDateFrom(const LocalDateTime& datum, qint64 repeats, qint64 origRepeats, int hour,
                                  int minute, const LocalDateTime& notBefore) {
    const RepeatRule& rule = repeatRule(repeats);
    if (rule.kind == RepeatKind::None || rule.kind == RepeatKind::NoRule) return datum;
    const WallClock clock = wallClockOf(datum);
    const auto occursBefore = [&](const Day& d) {
        return LocalDateTime::local(d.year, d.month, d.day, hour, minute) < notBefore;
    };
    Day d{datum.year(), datum.month(), datum.day()};
    if (!occursBefore(d)) return datum;

    // Day steps land on the same days whether taken one by one or all at once: jump to a few
    // steps before notBefore's day, then step on.
    const Day target{notBefore.year(), notBefore.month(), notBefore.day()};
    const qint64 behind = daysBetween(d, target);
    if (behind > 28) {
        switch (rule.kind) {
            case RepeatKind::Daily:
            case RepeatKind::Weekly:
            case RepeatKind::EveryOtherWeek: {
                const qint64 steps = behind / rule.step.days - 1;
                d = daysLater(d, steps * rule.step.days);
                break;
            }
            case RepeatKind::Weekdays: {
                // From a weekday, five steps are exactly one week.
                if (weekdayOf(d) >= 6) d = nextDay(d, rule, origRepeats);
                d = daysLater(d, (daysBetween(d, target) / 7 - 1) * 7);
                break;
            }
            default: break;
        }
    }
    do {
        d = nextDay(d, rule, origRepeats);
    } while (occursBefore(d));
    return at(d, clock, keepsFraction(rule));
}

}  // namespace dayvane
