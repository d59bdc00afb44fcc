// Next-date rules, one table with every documented example, run in every test zone; every code
// across the daylight-saving changes of each zone; the first occurrence from a time on.
#include "recurrence.h"

#include <gtest/gtest.h>

#include <QDate>

namespace dayvane {

namespace {

// Checks nextRepeatDate and firstRepeatDateFrom against fixed tables, against expectedNextDay (a
// separate QDate calculation), and against stepping one occurrence at a time. The two-year sweep
// covers three clock times, so every daylight-saving change of the test zone is crossed.
// firstRepeatDateFrom must reach in one call the date that repeated nextRepeatDate calls reach.
// Dates are compared as ISO text, so a mismatch prints both values.
LocalDateTime day(int y, int m, int d) { return LocalDateTime::local(y, m, d); }

std::string iso(const LocalDateTime& t) { return t.toIso().toStdString(); }

TEST(Recurrence, NextDateOfEveryCode) {
    // origRepeats goes to nextRepeatDate as its third argument; in every row it is from's day of
    // the month, except the code-31 row from 28 February, which keeps 31.
    struct Case {
        const char* name;
        qint64 code;
        qint64 origRepeats;
        LocalDateTime from;
        LocalDateTime expected;
    };
    // In the overflow rows, 31 January counts 30 days from 1 February: that gives 3 March in 2026
    // (28-day February) and 2 March in 2028. Codes 30 and 31 instead clamp to the month's length,
    // and code 8 always takes the last day.
    const Case cases[] = {
        {"daily: Fri to Sat", 1, 1, day(2026, 5, 1), day(2026, 5, 2)},
        {"weekdays: Fri to Mon", 2, 1, day(2026, 5, 1), day(2026, 5, 4)},
        {"weekdays: Sat to Mon", 2, 2, day(2026, 5, 2), day(2026, 5, 4)},
        {"weekdays: Sun to Mon", 2, 3, day(2026, 5, 3), day(2026, 5, 4)},
        {"weekdays: Mon to Tue", 2, 4, day(2026, 5, 4), day(2026, 5, 5)},
        {"weekly", 3, 1, day(2026, 5, 1), day(2026, 5, 8)},
        {"every other week", 4, 1, day(2026, 5, 1), day(2026, 5, 15)},
        {"monthly: mid-month", 5, 15, day(2026, 1, 15), day(2026, 2, 15)},
        {"monthly: into the next year", 5, 10, day(2026, 12, 10), day(2027, 1, 10)},
        {"monthly: 31 Jan overflows February", 5, 31, day(2026, 1, 31), day(2026, 3, 3)},
        {"monthly: 31 Jan of a leap year", 5, 31, day(2028, 1, 31), day(2028, 3, 2)},
        {"monthly: 31 Mar to 1 May", 5, 31, day(2026, 3, 31), day(2026, 5, 1)},
        {"nth weekday: second Tuesday", 6, 12, day(2026, 5, 12), day(2026, 6, 9)},
        {"nth weekday: fourth Friday", 6, 27, day(2026, 11, 27), day(2026, 12, 25)},
        {"nth weekday: fifth Friday the next month lacks", 6, 29, day(2026, 5, 29), day(2026, 6, 30)},
        {"nth weekday: fifth Friday in January", 6, 30, day(2026, 1, 30), day(2026, 2, 28)},
        {"nth weekday: fifth Thursday in December", 6, 31, day(2026, 12, 31), day(2027, 1, 31)},
        {"yearly", 7, 2, day(2026, 5, 2), day(2027, 5, 2)},
        {"yearly: 29 February to 1 March", 7, 29, day(2028, 2, 29), day(2029, 3, 1)},
        {"last day: January to February", 8, 31, day(2026, 1, 31), day(2026, 2, 28)},
        {"last day: February to March", 8, 28, day(2026, 2, 28), day(2026, 3, 31)},
        {"last day: into the next year", 8, 31, day(2026, 12, 31), day(2027, 1, 31)},
        {"day 31 clamped to February", 31, 31, day(2026, 1, 31), day(2026, 2, 28)},
        {"day 31 back from February", 31, 31, day(2026, 2, 28), day(2026, 3, 31)},
        {"day 30 clamped to February", 30, 30, day(2026, 1, 30), day(2026, 2, 28)},
        {"no rule: 12 keeps the date", 12, 1, day(2026, 5, 1), day(2026, 5, 1)},
        {"no rule: 9 keeps the date", 9, 1, day(2026, 5, 1), day(2026, 5, 1)},
        {"no rule: negative keeps the date", -1, 1, day(2026, 5, 1), day(2026, 5, 1)},
        {"no repeat keeps the date", 0, 1, day(2026, 5, 1), day(2026, 5, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iso(nextRepeatDate(c.from, c.code, c.origRepeats)), iso(c.expected));
    }
}

// The clock part here is 09:30:15 plus 250 ms and 7 µs. The daily step keeps all of it, while the
// monthly and day-31 steps keep hours, minutes and seconds but end with a zero fraction, as the
// expected strings show.
TEST(Recurrence, ClockPartIsCarriedAndCalendarStepsDropTheFraction) {
    const LocalDateTime from = LocalDateTime::local(2026, 6, 10, 9, 30, 15, 250, 7);
    EXPECT_EQ(iso(nextRepeatDate(from, 1, 10)), "2026-06-11T09:30:15.250007");
    EXPECT_EQ(iso(nextRepeatDate(from, 5, 10)), "2026-07-10T09:30:15.000");
    EXPECT_EQ(iso(nextRepeatDate(from, 31, 31)), "2026-07-31T09:30:15.000");
}

// The day an occurrence should fall on, worked out with QDate from what each code means.
QDate expectedNextDay(const QDate& from, qint64 code) {
    // Every month-based case counts from firstOfNext, the first of the month after from; from 31
    // December 2026 that is 1 January 2027.
    const QDate firstOfNext = QDate(from.year(), from.month(), 1).addMonths(1);
    switch (code) {
        case 1: return from.addDays(1);
        // Steps one day, then skips Saturday and Sunday (dayOfWeek 6 and 7), so Friday, Saturday
        // and Sunday all lead to Monday.
        case 2: {
            QDate next = from.addDays(1);
            while (next.dayOfWeek() > 5) next = next.addDays(1);
            return next;
        }
        case 3: return from.addDays(7);
        case 4: return from.addDays(14);
        // From 30 January 2026 this is 1 February plus 29 days, 2 March.
        case 5: return firstOfNext.addDays(from.day() - 1);  // day 29-31 overflows like the calendar
        case 6: {
            // nth is zero-based: days 1 to 7 give 0 and days 29 to 31 give 4, the fifth
            // occurrence.
            const int nth = (from.day() - 1) / 7;
            // first is the next month's first day with from's weekday; adding 7 before the modulo
            // keeps the difference non-negative. For example, a Friday (5) against a Monday first
            // day (1) gives 4 days.
            const QDate first = firstOfNext.addDays((from.dayOfWeek() - firstOfNext.dayOfWeek() + 7) % 7);
            const QDate t = first.addDays(7 * nth);
            // From Friday 29 May 2026, first is 5 June and t is 3 July, outside June, so the
            // month's last day, 30 June, is expected.
            return t.month() == firstOfNext.month() ? t : firstOfNext.addMonths(1).addDays(-1);
        }
        // Counts from the first of the same month a year later, so 29 February 2028 gives 1
        // February 2029 plus 28 days, 1 March.
        case 7: return QDate(from.year() + 1, from.month(), 1).addDays(from.day() - 1);
        case 8: return firstOfNext.addMonths(1).addDays(-1);
        case 31: return QDate(firstOfNext.year(), firstOfNext.month(), firstOfNext.daysInMonth());
    }
    return from;
}

// Every code from every day of two years, at the start of the day and at two clock times: the
// next date is the right calendar day at the same wall-clock time, across every daylight-saving
// change of the zone the test runs in (Berlin, New York, Lord Howe's half hour, Santiago's
// changes at midnight).
TEST(Recurrence, EveryCodeKeepsItsDayAndWallClockTimeAcrossDaylightSavingChanges) {
    struct Clock {
        const char* name;
        int hour, minute;
        bool startOfDay;
    };
    const Clock clocks[] = {{"start of the day", 0, 0, true}, {"08:30", 8, 30, false}, {"23:30", 23, 30, false}};
    const qint64 codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 31};
    // failures caps the sweep: the outer loop stops after ten reported mismatches, so one broken
    // code does not flood the output.
    int failures = 0;
    for (QDate date(2026, 1, 1); date < QDate(2028, 1, 1) && failures < 10; date = date.addDays(1)) {
        // The start-of-day case takes startOfDay from the day's noon rather than asking for 00:00,
        // because in a zone that changes at midnight the day may not start at 00:00.
        const LocalDateTime noon = LocalDateTime::local(date.year(), date.month(), date.day(), 12);
        for (const Clock& clock : clocks) {
            const LocalDateTime from = clock.startOfDay ? noon.startOfDay()
                                                        : LocalDateTime::local(date.year(), date.month(), date.day(),
                                                                               clock.hour, clock.minute);
            for (qint64 code : codes) {
                if (code == 31 && date.day() != date.daysInMonth()) continue;  // made on a month's last day
                const QDate day = expectedNextDay(date, code);
                const LocalDateTime next = nextRepeatDate(from, code, code == 31 ? 31 : date.day());
                const LocalDateTime dayNoon = LocalDateTime::local(day.year(), day.month(), day.day(), 12);
                // The start-of-day case compares instants with the target day's own start. The
                // others require the same calendar day and the same hour and minute, so a step
                // across a daylight-saving change must not shift the wall clock.
                const bool right = clock.startOfDay
                                       ? next.isSameInstant(dayNoon.startOfDay())
                                       : next.isSameDay(dayNoon) && next.hour() == clock.hour &&
                                             next.minute() == clock.minute;
                if (!right) {
                    ++failures;
                    ADD_FAILURE() << "code " << code << " from " << iso(from) << " (" << clock.name << ") gave "
                                  << iso(next) << ", expected " << day.toString(Qt::ISODate).toStdString();
                }
            }
        }
    }
}

// The first occurrence from a time on is the one that stepping one occurrence at a time reaches:
// from every code and many ages (days to years behind), also where day steps jump.
TEST(Recurrence, FirstOccurrenceFromATimeIsWhereSteppingOneByOneArrives) {
    const LocalDateTime notBefore = LocalDateTime::local(2026, 11, 3, 9, 0);  // a Tuesday
    const qint64 codes[] = {1, 2, 3, 4, 5, 6, 7, 8, 31};
    int failures = 0;
    // Start dates run every third day from 31 December 2022 to 4 November 2026. The range ends one
    // day after notBefore's day, so it covers both long catch-ups and data already ahead.
    for (QDate date(2022, 12, 31); date <= QDate(2026, 11, 4) && failures < 10; date = date.addDays(3)) {
        for (qint64 code : codes) {
            const LocalDateTime datum = LocalDateTime::local(date.year(), date.month(), date.day());
            const qint64 orig = code == 31 ? 31 : date.day();
            LocalDateTime stepped = datum;
            // The reference steps while 09:00 on the stepped day is still before notBefore; equal
            // counts as reached, so an occurrence at exactly 09:00 on 3 November is kept.
            while (LocalDateTime::local(stepped.year(), stepped.month(), stepped.day(), 9, 0) < notBefore)
                stepped = nextRepeatDate(stepped, code, orig);
            const LocalDateTime first = firstRepeatDateFrom(datum, code, orig, 9, 0, notBefore);
            if (iso(first) != iso(stepped)) {
                ++failures;
                ADD_FAILURE() << "code " << code << " from " << iso(datum) << ": " << iso(first) << " instead of "
                              << iso(stepped);
            }
        }
    }
}

TEST(Recurrence, FirstOccurrenceFromATime) {
    const LocalDateTime now = LocalDateTime::local(2026, 11, 3, 9, 0);  // Tuesday 09:00
    struct Case {
        const char* name;
        LocalDateTime datum;
        qint64 code;
        int hour, minute;
        LocalDateTime expected;
    };
    // Monthly from 31 January overflows to 3 March and then stays on the 3rd, reaching 3 November
    // at exactly 09:00, which counts. Every other Wednesday from 2 September goes 16 Sep, 30 Sep,
    // 14 Oct, 28 Oct, 11 Nov. Weekly Monday at 08:30 passes 2 November and lands on 9 November.
    const Case cases[] = {
        {"daily, yesterday: today", day(2026, 11, 2), 1, 9, 30, day(2026, 11, 3)},
        {"daily, earlier today: tomorrow", day(2026, 11, 3), 1, 8, 59, day(2026, 11, 4)},
        {"daily, exactly now: stays", day(2026, 11, 3), 1, 9, 0, day(2026, 11, 3)},
        {"daily, forty days behind: today", day(2026, 9, 24), 1, 10, 0, day(2026, 11, 3)},
        {"weekly Monday, five weeks behind: next Monday", day(2026, 9, 28), 3, 8, 30, day(2026, 11, 9)},
        {"weekdays from a Saturday, a year behind", day(2025, 11, 1), 2, 12, 0, day(2026, 11, 3)},
        {"every other Wednesday keeps its fortnight", day(2026, 9, 2), 4, 9, 0, day(2026, 11, 11)},
        {"monthly on the 31st, as the steps overflow", day(2026, 1, 31), 5, 9, 0, day(2026, 11, 3)},
        {"ahead already: unchanged", day(2026, 11, 20), 3, 9, 0, day(2026, 11, 20)},
        {"no rule: unchanged", day(2026, 10, 1), 12, 9, 0, day(2026, 10, 1)},
        {"years behind: daily", day(2016, 2, 29), 1, 9, 0, day(2026, 11, 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(iso(firstRepeatDateFrom(c.datum, c.code, c.datum.day(), c.hour, c.minute, now)), iso(c.expected));
    }
}

}  // namespace

}  // namespace dayvane
