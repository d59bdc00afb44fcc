/*
 * Checks the month grid that `buildCalendar` returns, together with the day-comparison and label
 * helpers beside it. The grid is six rows of seven `CalendarDay` cells, starting on the Sunday on
 * or before the first of the month that holds the given date. Each cell is set to local midnight
 * and carries flags for the current month, today, selection and appointments. The tests flatten
 * the rows into 42 cells and compare indexes against hand-worked layouts. These take in year
 * boundaries, a leap February and the two months with daylight-saving changes.
 */
#include "calendar_day.h"

#include <gtest/gtest.h>

namespace dayvane {

namespace {

// Only year, month and day are compared, so a cell can match an expected date whatever its time.
// `operator<<` lets gtest print a mismatch readably.
struct Ymd {
    int year, month, day;
    bool operator==(const Ymd&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Ymd& d) { return out << d.year << '-' << d.month << '-' << d.day; }
Ymd ymd(const LocalDateTime& t) { return {t.year(), t.month(), t.day()}; }

// The rows are joined in order, so index i is row i / 7, column i % 7.
QList<CalendarDay> flat(const QList<QList<CalendarDay>>& weeks) {
    QList<CalendarDay> all;
    for (const auto& week : weeks) all += week;
    return all;
}

// Example for May 2026: the 1st is a Friday, so cells 0 to 4 are 26 to 30 April (leading 5), cells
// 5 to 35 are May, and cells 36 to 41 end on 6 June.
TEST(BuildCalendar, SixWeeksFromTheSundayBeforeTheFirst) {
    struct Case {
        const char* name;
        int year, month;
        Ymd first, last;  // cells 1 and 42
        int leading;      // cells before the first of the month
        int daysInMonth;
    };
    const Case cases[] = {
        {"February 2026 starts on Sunday: two filler rows of March", 2026, 2, {2026, 2, 1}, {2026, 3, 14}, 0, 28},
        {"May 2026 starts on Friday", 2026, 5, {2026, 4, 26}, {2026, 6, 6}, 5, 31},
        {"August 2026: Saturday first, 31 days", 2026, 8, {2026, 7, 26}, {2026, 9, 5}, 6, 31},
        {"January 2027 leads with December 2026", 2027, 1, {2026, 12, 27}, {2027, 2, 6}, 5, 31},
        {"December 2026 trails into January 2027", 2026, 12, {2026, 11, 29}, {2027, 1, 9}, 2, 31},
        {"leap February 2028", 2028, 2, {2028, 1, 30}, {2028, 3, 11}, 2, 29},
        {"March with a DST change", 2026, 3, {2026, 3, 1}, {2026, 4, 11}, 0, 31},
        {"October with a DST change", 2026, 10, {2026, 9, 27}, {2026, 11, 7}, 4, 31},
    };
    // Today and the selection are put far from every displayed month, so no cell carries either
    // flag and only the layout is tested.
    const LocalDateTime today = LocalDateTime::local(2000, 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 17th at 15:30 is passed to show that any day and time inside the month picks that
        // month's grid.
        const auto weeks = buildCalendar(LocalDateTime::local(c.year, c.month, 17, 15, 30), today, DaySet(), today);
        ASSERT_EQ(weeks.size(), 6);
        for (const auto& week : weeks) ASSERT_EQ(week.size(), 7);
        const QList<CalendarDay> cells = flat(weeks);
        EXPECT_EQ(ymd(cells.first().date), c.first);
        EXPECT_EQ(ymd(cells.last().date), c.last);
        // This holds for every month: at most 6 leading cells plus at most 31 days is 37, which is
        // fewer than 42.
        EXPECT_FALSE(cells.last().isCurrentMonth) << "cell 42 always belongs to the next month";
        for (int i = 0; i < 42; ++i) {
            SCOPED_TRACE(i);
            const CalendarDay& cell = cells[i];
            // A cell equal to its own start of day lies at local midnight, which is checked even
            // across the March and October changes.
            EXPECT_EQ(cell.date, cell.date.startOfDay()) << "local midnight";
            EXPECT_EQ(cell.date.weekday() % 7, i % 7) << "columns run Sunday to Saturday";
            // Example for February 2026: leading is 0 and there are 28 days, so only cells 0 to 27
            // are in the month.
            EXPECT_EQ(cell.isCurrentMonth, i >= c.leading && i < c.leading + c.daysInMonth);
            if (i > 0) {
                const Ymd previous = ymd(cells[i - 1].date);
                // Passing day + 1 to `local` is relied on to roll over month and year ends, as in
                // 31 December going to 1 January.
                const LocalDateTime next = LocalDateTime::local(previous.year, previous.month, previous.day + 1);
                EXPECT_EQ(ymd(cell.date), ymd(next)) << "consecutive days";
            }
        }
        // The first cell of the month is labelled with the day number alone, "1", unpadded.
        EXPECT_EQ(cells[c.leading].label(), QStringLiteral("1"));
    }
}

// "Today" is marked only when it falls inside the displayed month, and today's time of 13:45 plays
// no part. In May 2026, 2 May is cell 5 + 1 = 6. 30 April (cell 4) and 2 June (cell 37) are on the
// grid but stay unmarked. The selected 10 May has no bearing here.
TEST(BuildCalendar, MarksTodayOnlyInsideTheDisplayedMonth) {
    struct Case {
        const char* name;
        Ymd today;
        int expectedTodayCell;  // -1: none
    };
    // May 2026: cells 0..4 are 26..30 April, cell 5 is 1 May, cells 36..41 are 1..6 June.
    const Case cases[] = {
        {"today inside the month", {2026, 5, 2}, 6},
        {"today in a leading cell", {2026, 4, 30}, -1},
        {"today in a trailing cell", {2026, 6, 2}, -1},
        {"today far away", {2027, 5, 2}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LocalDateTime today = LocalDateTime::local(c.today.year, c.today.month, c.today.day, 13, 45);
        const QList<CalendarDay> cells =
            flat(buildCalendar(LocalDateTime::local(2026, 5, 1), LocalDateTime::local(2026, 5, 10), DaySet(), today));
        for (int i = 0; i < 42; ++i) EXPECT_EQ(cells[i].isToday, i == c.expectedTodayCell) << "cell " << i;
    }
}

// Unlike "today", appointment marks and the selection also show on the neighbouring months' cells.
// With May 2026: 27 April is cell 1, even though its mark is at 9:30; 20 May is cell 5 + 19 = 24;
// 6 June is cell 41; and the selected 3 June is cell 36 + 2 = 38.
TEST(BuildCalendar, SelectionAndMarksApplyToNeighbouringDaysToo) {
    DaySet marks;
    marks.insert(LocalDateTime::local(2026, 4, 27, 9, 30));  // leading cell 1, any time of day
    marks.insert(LocalDateTime::local(2026, 5, 20));
    marks.insert(LocalDateTime::local(2026, 6, 6));  // cell 42, the menu cell's day
    const LocalDateTime selected = LocalDateTime::local(2026, 6, 3);
    const QList<CalendarDay> cells =
        flat(buildCalendar(LocalDateTime::local(2026, 5, 1), selected, marks, LocalDateTime::local(2026, 5, 2)));
    for (int i = 0; i < 42; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cells[i].hasAppointments, i == 1 || i == 24 || i == 41);
        EXPECT_EQ(cells[i].isSelected, i == 38);
    }
}

// Only the calendar date counts. The same month and day in another year is a different day.
TEST(CalendarDay, SameDayIgnoresTheTimeOfDay) {
    EXPECT_TRUE(isSameDay(LocalDateTime::local(2026, 5, 2), LocalDateTime::local(2026, 5, 2, 23, 59, 59)));
    EXPECT_FALSE(isSameDay(LocalDateTime::local(2026, 5, 2), LocalDateTime::local(2026, 5, 3)));
    EXPECT_FALSE(isSameDay(LocalDateTime::local(2026, 5, 2), LocalDateTime::local(2025, 5, 2)));
}

// The month title is the English month name and year, whatever the day and hour. Weekday labels
// run Sunday first in two letters, and a cell's label is its day number unpadded.
TEST(CalendarDay, TitlesAndLabels) {
    EXPECT_EQ(monthTitle(LocalDateTime::local(2026, 5, 31, 23)), QStringLiteral("May 2026"));
    EXPECT_EQ(monthTitle(LocalDateTime::local(2027, 1, 1)), QStringLiteral("January 2027"));
    EXPECT_EQ(weekDayLabels(), QStringList({"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"}));
    CalendarDay day;
    day.date = LocalDateTime::local(2026, 5, 9);
    EXPECT_EQ(day.label(), QStringLiteral("9"));
}

}  // namespace

}  // namespace dayvane
