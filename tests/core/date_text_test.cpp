// Month and weekday names and ordinals: the texts every screen takes from one place. (The 12-hour
// clock is covered where the list and the reminders use it.)
#include "date_text.h"

#include <gtest/gtest.h>

namespace dayvane {

namespace {

// monthName indexes from 1, so the loop reads expected[month - 1]. Month 0 and month 13 fall
// outside 1 to 12 and give an empty QString; they do not wrap to December or January.
TEST(DateText, MonthNamesRunFromJanuaryOne) {
    const QStringList expected{"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
    for (int month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        EXPECT_EQ(monthName(month), expected[month - 1]);
    }
    EXPECT_EQ(monthName(0), QString());
    EXPECT_EQ(monthName(13), QString());
}

TEST(DateText, WeekdayNamesRunFromMondayOne) {
    const QStringList expected{"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
    for (int weekday = 1; weekday <= 7; ++weekday) {
        SCOPED_TRACE(weekday);
        EXPECT_EQ(weekdayName(weekday), expected[weekday - 1]);
    }
    // 3 May 2026 is a Sunday, so weekday() must give 7 there. This ties weekdayName's numbering to
    // the one LocalDateTime uses.
    EXPECT_EQ(weekdayName(LocalDateTime::local(2026, 5, 3).weekday()), QStringLiteral("Sunday"));
    EXPECT_EQ(weekdayName(0), QString());
    EXPECT_EQ(weekdayName(8), QString());
}

// Going by the cases, 11, 12 and 13 take "th" although they end in 1, 2 and 3. From 21 on, the
// suffix follows the last digit again: 21st, 22nd, 23rd, 31st.
TEST(DateText, OrdinalsTakeTheSuffixOfTheirLastDigit) {
    const std::pair<qint64, const char*> cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},
                                                    {11, "11th"}, {12, "12th"}, {13, "13th"}, {21, "21st"},
                                                    {22, "22nd"}, {23, "23rd"}, {31, "31st"}};
    for (const auto& [n, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ordinal(n), QString::fromLatin1(text));
    }
}

// formatTime neither wraps nor refuses. Hour 25 loses 12 and is shown as 13 with PM, and minute
// 100 is printed as it comes.
TEST(DateText, TimesOutsideTheClockAreWrittenAsTheyCome) {
    EXPECT_EQ(formatTime({25, 0}), QStringLiteral("13:00 PM"));
    EXPECT_EQ(formatTime({7, 100}), QStringLiteral("7:100 AM"));
}

}  // namespace

}  // namespace dayvane
