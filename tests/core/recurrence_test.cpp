// Next-date rules, one table with every documented example, run in every test zone; and code 1
// across the daylight-saving changes of each zone.
#include "recurrence.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace dayvane {

namespace {

LocalDateTime day(int y, int m, int d) { return LocalDateTime::local(y, m, d); }

std::string iso(const LocalDateTime& t) { return t.toIso().toStdString(); }

TEST(Recurrence, NextDateOfEveryCode) {
    struct Case {
        const char* name;
        qint64 code;
        qint64 origRepeats;
        LocalDateTime from;
        LocalDateTime expected;
    };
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

TEST(Recurrence, ClockPartIsCarriedAndCalendarStepsDropTheFraction) {
    const LocalDateTime from = LocalDateTime::local(2026, 6, 10, 9, 30, 15, 250, 7);
    EXPECT_EQ(iso(nextRepeatDate(from, 1, 10)), "2026-06-11T09:30:15.250007");
    EXPECT_EQ(iso(nextRepeatDate(from, 5, 10)), "2026-07-10T09:30:15.000");
    EXPECT_EQ(iso(nextRepeatDate(from, 31, 31)), "2026-07-31T09:30:15.000");
}

TEST(Recurrence, DailyFromMidnightAcrossDaylightSavingChanges) {
    // Elapsed time: from midnight of a day that is longer (clocks back) the next date is the same
    // day in the evening; from midnight of a shorter day it is the next day after midnight.
    struct Case {
        const char* zone;
        const char* name;
        LocalDateTime from;
        const char* expected;
    };
    const Case cases[] = {
        {"Europe/Berlin", "clocks back", day(2026, 10, 25), "2026-10-25T23:00:00.000"},
        {"Europe/Berlin", "clocks forward", day(2026, 3, 29), "2026-03-30T01:00:00.000"},
        {"America/New_York", "clocks back", day(2026, 11, 1), "2026-11-01T23:00:00.000"},
        {"America/New_York", "clocks forward", day(2026, 3, 8), "2026-03-09T01:00:00.000"},
        {"Australia/Lord_Howe", "half an hour back", day(2026, 4, 5), "2026-04-05T23:30:00.000"},
        {"Australia/Lord_Howe", "half an hour forward", day(2026, 10, 4), "2026-10-05T00:30:00.000"},
        {"America/Santiago", "clocks back at midnight", day(2026, 4, 4), "2026-04-04T23:00:00.000"},
        {"America/Santiago", "clocks forward at midnight", day(2026, 9, 5), "2026-09-06T01:00:00.000"},
        {"UTC", "no change", day(2026, 10, 25), "2026-10-26T00:00:00.000"},
    };
    const char* tz = std::getenv("TZ");
    bool ran = false;
    for (const Case& c : cases) {
        if (!tz || std::string(tz) != c.zone) continue;
        SCOPED_TRACE(c.name);
        ran = true;
        EXPECT_EQ(iso(nextRepeatDate(c.from, 1, c.from.day())), c.expected);
    }
    if (!ran) GTEST_SKIP() << "no case for this zone";
}

}  // namespace

}  // namespace dayvane
