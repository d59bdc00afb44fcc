#include "recurrence.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 24 * kHour;

LocalDateTime hoursLater(const LocalDateTime& t, qint64 hours) { return t.addSeconds(hours * kHour); }

// The same nth weekday of the next month; a fifth weekday the next month lacks becomes that
// month's last day.
LocalDateTime sameNthWeekdayNextMonth(const LocalDateTime& d) {
    const int k = (d.day() - 1) / 7;
    const int w = d.weekday();
    LocalDateTime t = LocalDateTime::local(d.year(), d.month() + 1, 1, d.hour(), d.minute(), d.second());
    t = hoursLater(t, qint64(k) * 168);
    while (t.weekday() != w) t = t.addSeconds(kDay);
    const int monthAfterNext = d.month() == 11 ? 1 : d.month() == 12 ? 2 : d.month() + 2;
    while (t.month() == monthAfterNext) t = t.addSeconds(-kDay);
    return t;
}

int toIntOrThrow(qint64 value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw std::range_error("day of month out of range: " + std::to_string(value));
    return static_cast<int>(value);
}

// The next month, on day `origRepeats` or its last day when it is shorter.
LocalDateTime clampToDayNextMonth(const LocalDateTime& n, qint64 origRepeats) {
    LocalDateTime f = LocalDateTime::local(n.year(), n.month() + 1, 1, n.hour(), n.minute(), n.second());
    const int length = LocalDateTime::local(f.year(), f.month() + 1, 0).day();
    const int day = toIntOrThrow(std::min<qint64>(origRepeats, length));
    return LocalDateTime::local(f.year(), f.month(), day, f.hour(), f.minute(), f.second());
}

}  // namespace

LocalDateTime nextRepeatDate(const LocalDateTime& datum, qint64 repeats, qint64 origRepeats) {
    const LocalDateTime& d = datum;
    LocalDateTime next = datum;
    switch (repeats) {
        case 1: next = hoursLater(d, 24); break;
        case 2: {
            next = hoursLater(d, 24);
            if (next.weekday() == 6)
                next = hoursLater(next, 48);
            else if (next.weekday() == 7)
                next = hoursLater(next, 24);
            break;
        }
        case 3: next = hoursLater(d, 168); break;
        case 4: next = hoursLater(d, 336); break;
        case 5: next = LocalDateTime::local(d.year(), d.month() + 1, d.day(), d.hour(), d.minute(), d.second()); break;
        case 6: next = sameNthWeekdayNextMonth(d); break;
        case 7: next = LocalDateTime::local(d.year() + 1, d.month(), d.day(), d.hour(), d.minute(), d.second()); break;
        case 8:
            next = LocalDateTime::local(d.year(), d.month() + 2, 1, d.hour(), d.minute(), d.second()).addSeconds(-kDay);
            break;
        default: break;
    }
    if (repeats > 28) next = clampToDayNextMonth(next, origRepeats);
    return next;
}
