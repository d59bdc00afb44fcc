/*
 * Checks how the appointment list is built: 12-hour times and "Month D - Weekday" titles, grouping
 * by local midnight, and the start day first with a "Tap to add..." placeholder row. It also
 * checks fetchSections reading a fresh SQLite store over six weeks from the start day, in
 * date-then-time order and capped at 100 appointments. buildSections is tested on plain lists, and
 * fetchSections on stored rows.
 */
#include "appointment_section.h"

#include "fresh_store.h"
#include "store_test_util.h"

#include <gtest/gtest.h>

namespace dayvane {

namespace {

// Hour 0 is 12 AM and 12 is 12 PM. The hour has no leading zero, while the minutes always have two
// digits.
TEST(FormatTime, TwelveHourClock) {
    struct Case {
        int hour, minute;
        const char* expected;
    };
    const Case cases[] = {
        {0, 0, "12:00 AM"},  {0, 5, "12:05 AM"},  {9, 5, "9:05 AM"},   {11, 59, "11:59 AM"},
        {12, 0, "12:00 PM"}, {12, 30, "12:30 PM"}, {14, 30, "2:30 PM"}, {23, 45, "11:45 PM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(formatTime({c.hour, c.minute}), QString::fromLatin1(c.expected));
    }
}

TEST(AppointmentSections, TitleNamesMonthDayAndWeekday) {
    // Full month name, the day without a leading zero, then the full weekday after " - ".
    EXPECT_EQ(sectionTitle(LocalDateTime::local(2026, 5, 2)), QStringLiteral("May 2 - Saturday"));
    EXPECT_EQ(sectionTitle(LocalDateTime::local(2026, 12, 28)), QStringLiteral("December 28 - Monday"));
    EXPECT_EQ(sectionTitle(LocalDateTime::local(2027, 1, 3)), QStringLiteral("January 3 - Sunday"));
}

TEST(AppointmentSections, StartDayFirstWithThePlaceholderThenOneSectionPerDay) {
    const LocalDateTime start = LocalDateTime::local(2026, 5, 2);
    // As the store returns them: by date, then time of day.
    const QList<Appointment> appointments = {
        test::appointmentAt(LocalDateTime::local(2026, 5, 2), 8, 0, "breakfast"),
        test::appointmentAt(LocalDateTime::local(2026, 5, 2), 17, 30, "gym"),
        test::appointmentAt(LocalDateTime::local(2026, 5, 4), 0, 5, "night shift"),
        test::appointmentAt(LocalDateTime::local(2026, 5, 9, 12), 12, 0, "lunch"),
    };
    // The start is 15:00 on 2 May, yet its section's day is that day's midnight. A day with no
    // appointments, here 3 May, gets no section.
    const QList<AppointmentSection> sections = buildSections(start.addSeconds(3600 * 15), appointments);
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[0].title, QStringLiteral("May 2 - Saturday"));
    EXPECT_EQ(sections[0].day, start);
    ASSERT_EQ(sections[0].rows.size(), 3);
    // The placeholder row always leads the start day's section. It has no time and no appointment.
    EXPECT_TRUE(sections[0].rows[0].isPlaceholder);
    EXPECT_EQ(sections[0].rows[0].text, QStringLiteral("Tap to add..."));
    EXPECT_EQ(sections[0].rows[0].time, QString());
    EXPECT_FALSE(sections[0].rows[0].appointment);
    EXPECT_EQ(sections[0].rows[1].text, QStringLiteral("breakfast"));
    EXPECT_EQ(sections[0].rows[1].time, QStringLiteral("8:00 AM"));
    EXPECT_EQ(sections[0].rows[1].appointment, appointments[0]);
    EXPECT_EQ(sections[0].rows[2].time, QStringLiteral("5:30 PM"));
    EXPECT_EQ(sections[1].title, QStringLiteral("May 4 - Monday"));
    EXPECT_EQ(sections[1].rows.size(), 1);
    EXPECT_EQ(sections[1].rows[0].time, QStringLiteral("12:05 AM"));
    // Lunch's date carries a noon time part but still falls into the 9 May section.
    EXPECT_EQ(sections[2].title, QStringLiteral("May 9 - Saturday"));
    EXPECT_EQ(sections[2].day, LocalDateTime::local(2026, 5, 9)) << "grouped by local midnight";
}

TEST(AppointmentSections, EarlierAppointmentsSortBeforeTheStartDay) {
    // The store never returns them, but the sections are sorted by day whatever comes in.
    const QList<AppointmentSection> sections = buildSections(
        LocalDateTime::local(2026, 5, 2), {test::appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "earlier")});
    // The earlier appointment gets its own section ahead of the start day's, which holds only the
    // placeholder.
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].title, QStringLiteral("May 1 - Friday"));
    EXPECT_TRUE(sections[1].rows[0].isPlaceholder);
}

class FetchSectionsTest : public ::testing::Test {
protected:
    // The id the store returns is not needed here.
    void insert(const Appointment& a) { test::awaitTask(DatabaseHelper::instance().insertAppointment(a)); }
    test::FreshStore store_;
};

// Even with nothing stored, the start day's section and its placeholder appear.
TEST_F(FetchSectionsTest, EmptyStoreGivesTheStartDayWithOnlyThePlaceholder) {
    const QList<AppointmentSection> sections = test::awaitTask(fetchSections(LocalDateTime::local(2026, 5, 2)));
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0].title, QStringLiteral("May 2 - Saturday"));
    ASSERT_EQ(sections[0].rows.size(), 1);
    EXPECT_TRUE(sections[0].rows[0].isPlaceholder);
}

TEST_F(FetchSectionsTest, ListsSixWeeksInDateAndTimeOrder) {
    const LocalDateTime start = LocalDateTime::local(2026, 5, 2);
    insert(test::appointmentAt(LocalDateTime::local(2026, 5, 5), 14, 0, "later that day"));
    insert(test::appointmentAt(LocalDateTime::local(2026, 5, 5), 9, 0, "first that day"));
    insert(test::appointmentAt(start, 10, 0, "on the start day"));
    insert(test::appointmentAt(LocalDateTime::local(2026, 5, 1), 10, 0, "the day before"));
    insert(test::appointmentAt(LocalDateTime::local(2026, 6, 12), 23, 59, "last day of the window"));
    // The window runs from the start day through 12 June, 42 days in all. This row on 13 June and
    // the one on 1 May fall outside it.
    insert(test::appointmentAt(LocalDateTime::local(2026, 6, 13), 0, 0, "beyond six weeks"));

    const QList<AppointmentSection> sections = test::awaitTask(fetchSections(start));
    QStringList seen;
    for (const AppointmentSection& s : sections) {
        seen << s.title;
        // Flattens titles and rows into one list, putting the time, when there is one, before the
        // text.
        for (const AppointmentListEntry& e : s.rows) seen << (e.time.isEmpty() ? e.text : e.time + " " + e.text);
    }
    EXPECT_EQ(seen, QStringList({"May 2 - Saturday", "Tap to add...", "10:00 AM on the start day",
                                 "May 5 - Tuesday", "9:00 AM first that day", "2:00 PM later that day",
                                 "June 12 - Friday", "11:59 PM last day of the window"}));
}

TEST_F(FetchSectionsTest, OnlyTheFirstHundredAreListed) {
    const LocalDateTime start = LocalDateTime::local(2026, 5, 2);
    // Ten appointments a day from 3 May, with minute i % 10 at 8 o'clock. Day 3 + i / 10 reaches
    // 13 May, which gets the last five.
    for (int i = 0; i < 105; ++i) insert(test::appointmentAt(LocalDateTime::local(2026, 5, 3 + i / 10), 8, i % 10, "x"));
    const QList<AppointmentSection> sections = test::awaitTask(fetchSections(start));
    int rows = 0;
    for (const AppointmentSection& s : sections)
        for (const AppointmentListEntry& e : s.rows) rows += e.isPlaceholder ? 0 : 1;
    EXPECT_EQ(rows, 100);
    // The first 100 in date order fill 3 to 12 May, so 13 May never appears.
    EXPECT_EQ(sections.last().title, QStringLiteral("May 12 - Tuesday"));
}

}  // namespace

}  // namespace dayvane
