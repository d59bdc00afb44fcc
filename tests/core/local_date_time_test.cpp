// LocalDateTime: calendar construction, elapsed arithmetic, ISO text and DST resolution.
// The suite runs once per zone in DAYVANE_TEST_ZONES; zone-specific rows look up the current TZ.
#include "local_date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace dayvane {

namespace {

// Returns an empty string when TZ is unset, so zone rows match only when TZ names the zone
// exactly.
std::string currentZone() {
    const char* tz = std::getenv("TZ");
    return tz ? tz : "";
}

struct YmdCase {
    const char* name;
    int y, m, d, h;
    const char* expected;  // ISO text of the local result
};

// Out-of-range fields carry into the next larger one. Month 25 of 2026 is 24 months plus 1, so
// January 2028. Day 0 is the last day of the month before: 28 February, or 29 in the leap year
// 2024. Hour 24 is the next midnight.
TEST(LocalDateTime, CalendarConstructionRollsOverLikeACalendar) {
    const YmdCase cases[] = {
        {"month 13 is January of the next year", 2026, 13, 1, 0, "2027-01-01T00:00:00.000"},
        {"month 0 is December of the year before", 2026, 0, 10, 0, "2025-12-10T00:00:00.000"},
        {"day 31 of a 30-day month is the 1st", 2026, 4, 31, 0, "2026-05-01T00:00:00.000"},
        {"day 0 is the last day before", 2026, 3, 0, 0, "2026-02-28T00:00:00.000"},
        {"day 0 of March in a leap year", 2024, 3, 0, 0, "2024-02-29T00:00:00.000"},
        {"day 32 of January", 2026, 1, 32, 0, "2026-02-01T00:00:00.000"},
        {"hour 24 is next midnight", 2026, 12, 31, 24, "2027-01-01T00:00:00.000"},
        {"month 25", 2026, 25, 1, 0, "2028-01-01T00:00:00.000"},
    };
    for (const YmdCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LocalDateTime::local(c.y, c.m, c.d, c.h).toIso().toStdString(), c.expected);
    }
}

// UTC values count weekdays in their own zone: 23:00 UTC on 3 May is still Sunday, 7.
TEST(LocalDateTime, WeekdayRunsFromMondayOneToSundaySeven) {
    EXPECT_EQ(LocalDateTime::local(2026, 5, 1).weekday(), 5);   // Friday
    EXPECT_EQ(LocalDateTime::local(2026, 5, 2).weekday(), 6);   // Saturday
    EXPECT_EQ(LocalDateTime::local(2026, 5, 3).weekday(), 7);   // Sunday
    EXPECT_EQ(LocalDateTime::local(2026, 5, 4).weekday(), 1);   // Monday
    EXPECT_EQ(LocalDateTime::utc(2026, 5, 3, 23).weekday(), 7);
}

// Milliseconds always appear; microseconds only when set, so 12 ms gives .012 and 12 ms plus 345
// µs gives .012345. In ISO text, years past 9999 or below -9999 take a sign and six digits, while
// year -5 takes four. The display form uses a space, does not pad the year, and keeps Z for UTC.
TEST(LocalDateTime, IsoTextHasMillisecondsAlwaysMicrosecondsWhenSetAndZOnlyForUtc) {
    EXPECT_EQ(LocalDateTime::local(2026, 5, 2).toIso(), "2026-05-02T00:00:00.000");
    EXPECT_EQ(LocalDateTime::local(2026, 5, 2, 9, 5, 7, 12).toIso(), "2026-05-02T09:05:07.012");
    EXPECT_EQ(LocalDateTime::local(2026, 5, 2, 9, 5, 7, 12, 345).toIso(), "2026-05-02T09:05:07.012345");
    EXPECT_EQ(LocalDateTime::utc(2026, 5, 2, 9, 5).toIso(), "2026-05-02T09:05:00.000Z");
    EXPECT_EQ(LocalDateTime::local(10000, 1, 1).toIso(), "+010000-01-01T00:00:00.000");
    EXPECT_EQ(LocalDateTime::local(2025, 3, 7, 9, 30).toDisplayString(), "2025-03-07 09:30:00.000");
    EXPECT_EQ(LocalDateTime::local(0, 1, 1).toIso(), "0000-01-01T00:00:00.000");
    EXPECT_EQ(LocalDateTime::local(-5, 12, 31, 23, 59, 59, 999).toIso(), "-0005-12-31T23:59:59.999");
    EXPECT_EQ(LocalDateTime::local(-10000, 1, 1).toIso(), "-010000-01-01T00:00:00.000");
    EXPECT_EQ(LocalDateTime::local(10000, 1, 1).toDisplayString(), "10000-01-01 00:00:00.000");
    EXPECT_EQ(LocalDateTime::local(-10000, 1, 1).toDisplayString(), "-10000-01-01 00:00:00.000");
    EXPECT_EQ(LocalDateTime::utc(2026, 5, 2, 9, 5, 7, 0, 1).toDisplayString(), "2026-05-02 09:05:07.000001Z");
}

// iso is left empty for invalid rows, since it is never checked.
struct ParseCase {
    const char* name;
    const char* text;
    bool valid;
    bool utc;
    const char* iso;  // expected toIso() of the parsed value (local or UTC as parsed)
};

// An offset turns the value into UTC: 09:05:07+01:00 is 08:05:07Z, and -0530 adds 5:30 to give
// 14:35:07Z. A fraction of .5 is 500 ms. Digits past six are cut, not rounded, so .1234567 gives
// .123456. One-digit fields, a dangling T and trailing text are refused.
TEST(LocalDateTime, ParsesIsoDatesAndDateTimes) {
    const ParseCase cases[] = {
        {"date only is local midnight", "2026-05-02", true, false, "2026-05-02T00:00:00.000"},
        {"T separator", "2026-05-02T09:05", true, false, "2026-05-02T09:05:00.000"},
        {"space separator and fraction", "2026-05-02 09:05:07.5", true, false, "2026-05-02T09:05:07.500"},
        {"six fraction digits", "2026-05-02T09:05:07.123456", true, false, "2026-05-02T09:05:07.123456"},
        {"extra fraction digits are cut", "2026-05-02T09:05:07.1234567", true, false, "2026-05-02T09:05:07.123456"},
        {"Z makes UTC", "2026-05-02T09:05:07Z", true, true, "2026-05-02T09:05:07.000Z"},
        {"offset makes UTC", "2026-05-02T09:05:07+01:00", true, true, "2026-05-02T08:05:07.000Z"},
        {"negative compact offset", "2026-05-02T09:05:07-0530", true, true, "2026-05-02T14:35:07.000Z"},
        {"basic form", "20260502T090507", true, false, "2026-05-02T09:05:07.000"},
        {"own output", "2026-05-02T00:00:00.000", true, false, "2026-05-02T00:00:00.000"},
        {"empty", "", false, false, ""},
        {"a bare number", "7", false, false, ""},
        {"one-digit month", "2026-5-2", false, false, ""},
        {"words", "next Tuesday", false, false, ""},
        {"dangling separator", "2026-05-02T", false, false, ""},
        {"trailing junk", "2026-05-02x", false, false, ""},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<LocalDateTime> parsed = LocalDateTime::parseIso(QString::fromUtf8(c.text));
        // ASSERT ends the test on a validity mismatch, so an empty result is never dereferenced
        // below.
        ASSERT_EQ(parsed.has_value(), c.valid);
        if (!c.valid) continue;
        EXPECT_EQ(parsed->isUtc(), c.utc);
        EXPECT_EQ(parsed->toIso().toStdString(), c.iso);
    }
}

// parseIso must give back an equal value for a local value, a UTC value, one with microseconds and
// year 1.
TEST(LocalDateTime, IsoTextRoundTrips) {
    const LocalDateTime values[] = {
        LocalDateTime::local(2026, 5, 2),
        LocalDateTime::local(1999, 12, 31, 23, 59, 59, 999, 999),
        LocalDateTime::utc(2026, 10, 25, 1, 30),
        LocalDateTime::local(1, 1, 1),
    };
    for (const LocalDateTime& v : values) {
        SCOPED_TRACE(v.toIso().toStdString());
        EXPECT_EQ(LocalDateTime::parseIso(v.toIso()), v);
    }
}

// Hours do not wrap at 24: 100 hours stay 100. The smallest qint64 prints its full magnitude:
// 2562047788 hours, 0 minutes and 54.775808 seconds is exactly 9223372036854775808 µs.
TEST(LocalDateTime, DurationTextHasHoursMinutesSecondsAndMicroseconds) {
    EXPECT_EQ(formatDurationText(3'600'000'000LL), "1:00:00.000000");
    EXPECT_EQ(formatDurationText(-5 * 3'600'000'000LL), "-5:00:00.000000");
    EXPECT_EQ(formatDurationText(0), "0:00:00.000000");
    EXPECT_EQ(formatDurationText(5 * 3'600'000'000LL + 30 * 60'000'000LL), "5:30:00.000000");
    EXPECT_EQ(formatDurationText(-(10 * 3'600'000'000LL + 30 * 60'000'000LL)), "-10:30:00.000000");
    EXPECT_EQ(formatDurationText(-(100 * 3'600'000'000LL + 59 * 60'000'000LL + 7'000'123LL)), "-100:59:07.000123");
    EXPECT_EQ(formatDurationText(std::numeric_limits<qint64>::min()), "-2562047788:00:54.775808");
    EXPECT_EQ(LocalDateTime::utc(2026, 1, 1).zoneOffsetText(), "0:00:00.000000");
}

// Southern zones have the larger offset in January. Lord Howe shifts by half an hour, 11:00
// against 10:30. A zone not listed skips the test, so the suite passes under any TZ.
TEST(LocalDateTime, ZoneOffsetFollowsTz) {
    struct Case {
        const char* zone;
        const char* january;
        const char* july;
    };
    const Case cases[] = {
        {"UTC", "0:00:00.000000", "0:00:00.000000"},
        {"Europe/Berlin", "1:00:00.000000", "2:00:00.000000"},
        {"America/New_York", "-5:00:00.000000", "-4:00:00.000000"},
        {"Australia/Lord_Howe", "11:00:00.000000", "10:30:00.000000"},
        {"America/Santiago", "-3:00:00.000000", "-4:00:00.000000"},
    };
    bool ran = false;
    for (const Case& c : cases) {
        if (currentZone() != c.zone) continue;
        ran = true;
        EXPECT_EQ(LocalDateTime::local(2026, 1, 15, 12).zoneOffsetText(), c.january);
        EXPECT_EQ(LocalDateTime::local(2026, 7, 15, 12).zoneOffsetText(), c.july);
    }
    if (!ran) GTEST_SKIP() << "no offsets listed for TZ=" << currentZone();
}

struct ZoneCase {
    const char* zone;
    int y, m, d, h, mi;
    const char* expected;
};

// The wall time moves forward by the gap's length. Berlin's 02:30 becomes 03:30. Lord Howe's gap
// is 30 minutes, so 02:15 becomes 02:45. Santiago's midnight becomes 01:00.
TEST(LocalDateTime, TimeInsideASpringGapReadsLikeAnUnchangedWallClock) {
    const ZoneCase cases[] = {
        {"Europe/Berlin", 2026, 3, 29, 2, 30, "2026-03-29T03:30:00.000"},
        {"America/New_York", 2026, 3, 8, 2, 30, "2026-03-08T03:30:00.000"},
        {"Australia/Lord_Howe", 2026, 10, 4, 2, 15, "2026-10-04T02:45:00.000"},
        {"America/Santiago", 2026, 9, 6, 0, 0, "2026-09-06T01:00:00.000"},
    };
    bool ran = false;
    for (const ZoneCase& c : cases) {
        if (currentZone() != c.zone) continue;
        ran = true;
        EXPECT_EQ(LocalDateTime::local(c.y, c.m, c.d, c.h, c.mi).toIso().toStdString(), c.expected);
    }
    if (!ran) GTEST_SKIP() << "no daylight-saving change in TZ=" << currentZone();
}

// The earlier, daylight-time reading is taken. Berlin's 02:30 at +2 is 00:30Z, not 01:30Z. Lord
// Howe's 01:45 at +11 falls on the day before in UTC.
TEST(LocalDateTime, TimeInsideAnAutumnOverlapIsTheFirstOccurrence) {
    const ZoneCase cases[] = {
        {"Europe/Berlin", 2026, 10, 25, 2, 30, "2026-10-25T00:30:00.000Z"},
        {"America/New_York", 2026, 11, 1, 1, 30, "2026-11-01T05:30:00.000Z"},
        {"Australia/Lord_Howe", 2026, 4, 5, 1, 45, "2026-04-04T14:45:00.000Z"},
        {"America/Santiago", 2026, 4, 4, 23, 30, "2026-04-05T02:30:00.000Z"},
    };
    bool ran = false;
    for (const ZoneCase& c : cases) {
        if (currentZone() != c.zone) continue;
        ran = true;
        EXPECT_EQ(LocalDateTime::local(c.y, c.m, c.d, c.h, c.mi).toUtc().toIso().toStdString(), c.expected);
    }
    if (!ran) GTEST_SKIP() << "no daylight-saving change in TZ=" << currentZone();
}

// In Berlin, midnight on 25 October is at +2. Exactly 24 hours later the offset is +1, so the
// clock reads 23:00 the same day. Lord Howe's half-hour change gives 23:30 and 00:30.
TEST(LocalDateTime, ElapsedHoursMoveTheClockAcrossDaylightSavingChanges) {
    // 24 h from local midnight on the day the clocks go back ends before midnight the same day; on
    // the day they go forward it ends after midnight the next day.
    struct Case {
        const char* zone;
        int y, m, d;
        const char* expected;
    };
    const Case cases[] = {
        {"UTC", 2026, 10, 25, "2026-10-26T00:00:00.000"},
        {"Europe/Berlin", 2026, 10, 25, "2026-10-25T23:00:00.000"},
        {"Europe/Berlin", 2026, 3, 29, "2026-03-30T01:00:00.000"},
        {"America/New_York", 2026, 11, 1, "2026-11-01T23:00:00.000"},
        {"America/New_York", 2026, 3, 8, "2026-03-09T01:00:00.000"},
        {"Australia/Lord_Howe", 2026, 4, 5, "2026-04-05T23:30:00.000"},
        {"Australia/Lord_Howe", 2026, 10, 4, "2026-10-05T00:30:00.000"},
        {"America/Santiago", 2026, 4, 4, "2026-04-04T23:00:00.000"},
        {"America/Santiago", 2026, 9, 5, "2026-09-06T01:00:00.000"},
    };
    bool ran = false;
    for (const Case& c : cases) {
        if (currentZone() != c.zone) continue;
        SCOPED_TRACE(c.expected);
        ran = true;
        EXPECT_EQ(LocalDateTime::local(c.y, c.m, c.d).addSeconds(86400).toIso(), c.expected);
    }
    if (!ran) GTEST_SKIP() << "no daylight-saving change listed for TZ=" << currentZone();
}

// From 20 October, seven days cross the late-October changes in the northern test zones. The
// difference is still exactly 604800 seconds, because the arithmetic runs on the instant.
TEST(LocalDateTime, ElapsedArithmeticIsExactOnTheInstant) {
    LocalDateTime start = LocalDateTime::local(2026, 10, 20, 12);
    EXPECT_EQ(start.microsecondsTo(start.addSeconds(7 * 86400)), 7LL * 86400 * 1'000'000);
}

// Both year 300000 and a shift of 200 million days lie outside the range and throw range_error.
TEST(LocalDateTime, ConstructionOutsideTheRepresentableRangeThrows) {
    EXPECT_THROW(LocalDateTime::local(300000, 1, 1), std::range_error);
    EXPECT_THROW(LocalDateTime::local(2026, 1, 1).addSeconds(200'000'000LL * 86400), std::range_error);
}

// startOfDay keeps the date and sets local midnight. isSameDay compares calendar days only,
// ignoring the time.
TEST(LocalDateTime, StartOfDayAndSameDayUseTheValuesOwnZone) {
    LocalDateTime v = LocalDateTime::local(2026, 5, 2, 17, 45, 3, 9);
    EXPECT_EQ(v.startOfDay(), LocalDateTime::local(2026, 5, 2));
    EXPECT_TRUE(v.isSameDay(LocalDateTime::local(2026, 5, 2)));
    EXPECT_FALSE(v.isSameDay(LocalDateTime::local(2026, 5, 3)));
}

}  // namespace

}  // namespace dayvane
