// The repeat code table: for every code the editor writes, the codes above 28 and codes without a
// rule, the kind, the editor's label, the step and the next date it gives, and what a calendar
// file makes of it (the RRULE written and the code read back). Runs in every test zone.
#include "repeat_rule.h"

#include "icalendar_file.h"
#include "recurrence.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dayvane {

namespace {

// Checks that each repeat code maps to a RepeatRule whose kind, label and step agree with the date
// nextRepeatDate gives, and what a calendar file makes of the code. Each table row feeds
// repeatRule and nextRepeatDate, then builds an Appointment and passes it through throughFile.
// throughFile writes the file, picks the event's RRULE line and reads the file back. Further tests
// check that codes 0 to 8 map back from their kind, and check the 1-based weekday-occurrence
// count.
LocalDateTime at(int y, int m, int d) { return LocalDateTime::local(y, m, d, 9, 30); }

std::string iso(const LocalDateTime& t) { return t.toIso().toStdString(); }

// The RRULE line the file holds for `a` (empty when none), and the code the file reads back as.
struct FileRoundTrip {
    std::string rrule;
    // -1 marks a file that did not read back as exactly one event.
    qint64 readBack = -1;
};

FileRoundTrip throughFile(const Appointment& a) {
    const QByteArray file = ICalendarFile::write({{a, QStringLiteral("uid-1")}}, ICalendarFile::systemZoneId(),
                                                 LocalDateTime::local(2025, 1, 1));
    FileRoundTrip trip;
    const QByteArray event = file.mid(file.indexOf("BEGIN:VEVENT"));  // the zone has rules of its own
    // trimmed() strips the carriage return left on each line after splitting on '\n'; if several
    // RRULE lines appeared, the last one would be kept.
    for (const QByteArray& line : event.split('\n')) {
        if (line.startsWith("RRULE:")) trip.rrule = line.trimmed().toStdString();
    }
    const QList<ICalendarFile::ImportedEvent> events = ICalendarFile::read(file, LocalDateTime::local(2025, 1, 2));
    if (events.size() == 1) trip.readBack = events.first().appointment.repeats;
    return trip;
}

TEST(RepeatRule, EveryCodeHasItsKindLabelStepAndFileRule) {
    struct Case {
        const char* name;
        qint64 code;
        qint64 origRepeats;
        LocalDateTime day;
        RepeatKind kind;
        const char* label;
        RepeatStep step;
        LocalDateTime next;
        const char* rrule;  // "" when the file holds none
        qint64 readBack;    // the code the file reads back as
    };
    const LocalDateTime jan31 = at(2025, 1, 31);  // a Friday, the fifth of its month, a last day
    // Code 100 behaves as monthly on day 15, is written as BYMONTHDAY=15 and reads back as 5.
    // Codes 29 and 31 clamp, and their file rule takes the last listed day that exists with
    // BYSETPOS=-1, so February gets the 28th.
    const Case cases[] = {
        {"0 none", 0, 31, jan31, RepeatKind::None, "Does not repeat", {}, jan31, "", 0},
        {"1 daily", 1, 31, jan31, RepeatKind::Daily, "Daily", {1, 0}, at(2025, 2, 1), "RRULE:FREQ=DAILY", 1},
        {"2 weekdays", 2, 31, jan31, RepeatKind::Weekdays, "Weekdays", {1, 0}, at(2025, 2, 3),
         "RRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", 2},
        {"3 weekly", 3, 31, jan31, RepeatKind::Weekly, "Every Friday", {7, 0}, at(2025, 2, 7), "RRULE:FREQ=WEEKLY",
         3},
        {"4 every other week", 4, 31, jan31, RepeatKind::EveryOtherWeek, "Every other Friday", {14, 0},
         at(2025, 2, 14), "RRULE:FREQ=WEEKLY;INTERVAL=2", 4},
        {"5 monthly on the 31st", 5, 31, jan31, RepeatKind::MonthlyOnDay, "Every month on the 31st (best effort)",
         {0, 1}, at(2025, 3, 3), "RRULE:FREQ=MONTHLY", 5},
        {"5 monthly on the 3rd", 5, 3, at(2025, 3, 3), RepeatKind::MonthlyOnDay, "Every month on the 3rd", {0, 1},
         at(2025, 4, 3), "RRULE:FREQ=MONTHLY", 5},
        {"6 fifth Friday", 6, 31, jan31, RepeatKind::MonthlyOnNthWeekday, "5th Friday of the month (best effort)",
         {0, 1}, at(2025, 2, 28), "RRULE:FREQ=MONTHLY;BYDAY=-1FR", 6},
        {"6 second Tuesday", 6, 11, at(2025, 11, 11), RepeatKind::MonthlyOnNthWeekday, "2nd Tuesday of the month",
         {0, 1}, at(2025, 12, 9), "RRULE:FREQ=MONTHLY;BYDAY=2TU", 6},
        {"7 yearly", 7, 31, jan31, RepeatKind::Yearly, "Every year on the 31st of January", {0, 12}, at(2026, 1, 31),
         "RRULE:FREQ=YEARLY", 7},
        {"7 yearly on 22 December", 7, 22, at(2025, 12, 22), RepeatKind::Yearly, "Every year on the 22nd of December",
         {0, 12}, at(2026, 12, 22), "RRULE:FREQ=YEARLY", 7},
        {"8 last day", 8, 31, jan31, RepeatKind::LastDayOfMonth, "Last day of the month", {0, 1}, at(2025, 2, 28),
         "RRULE:FREQ=MONTHLY;BYMONTHDAY=-1", 8},
        {"29 clamped day 29", 29, 29, at(2025, 1, 29), RepeatKind::MonthlyOnStoredDay, "Does not repeat", {0, 1},
         at(2025, 2, 28), "RRULE:FREQ=MONTHLY;BYMONTHDAY=28,29;BYSETPOS=-1", 29},
        {"31 clamped day 31", 31, 31, jan31, RepeatKind::MonthlyOnStoredDay, "Does not repeat", {0, 1},
         at(2025, 2, 28), "RRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1", 31},
        {"100 on day 15", 100, 15, at(2025, 1, 15), RepeatKind::MonthlyOnStoredDay, "Does not repeat", {0, 1},
         at(2025, 2, 15), "RRULE:FREQ=MONTHLY;BYMONTHDAY=15", 5},
        {"9 has no rule", 9, 31, jan31, RepeatKind::NoRule, "Does not repeat", {}, jan31, "", 0},
        {"28 has no rule", 28, 28, jan31, RepeatKind::NoRule, "Does not repeat", {}, jan31, "", 0},
        {"negative has no rule", -1, 31, jan31, RepeatKind::NoRule, "Does not repeat", {}, jan31, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RepeatRule& rule = repeatRule(c.code);
        EXPECT_EQ(rule.kind, c.kind);
        EXPECT_EQ(rule.label(c.day), QString::fromUtf8(c.label));
        EXPECT_EQ(rule.step, c.step);
        // The same row drives nextRepeatDate, which ties each rule's step to the date it actually
        // gives: step {0, 1} from 31 January gives 3 March for code 5 but 28 February for code 31.
        EXPECT_EQ(iso(nextRepeatDate(c.day, c.code, c.origRepeats)), iso(c.next));

        // The appointment keeps date and clock time apart: datum is the start of the day and wann
        // holds the 09:30 from at().
        Appointment a;
        a.datum = c.day.startOfDay();
        a.wann = TimeOfDay{c.day.hour(), c.day.minute()};
        a.text = QStringLiteral("appointment");
        a.repeats = c.code;
        a.origRepeats = c.origRepeats;
        const FileRoundTrip trip = throughFile(a);
        EXPECT_EQ(trip.rrule, c.rrule);
        EXPECT_EQ(trip.readBack, c.readBack);
    }
}

// Codes 0 to 8 each own a kind and map back exactly. MonthlyOnStoredDay and NoRule are shared by
// several codes (29, 31, 100 and 9, 28, -1 in the table), so repeatCode throws invalid_argument
// for them.
TEST(RepeatRule, KindsOfOneCodeMapBackToItAndKindsOfManyCodesHaveNone) {
    for (qint64 code = 0; code <= 8; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(repeatCode(repeatRule(code).kind), code);
    }
    EXPECT_THROW(repeatCode(RepeatKind::MonthlyOnStoredDay), std::invalid_argument);
    EXPECT_THROW(repeatCode(RepeatKind::NoRule), std::invalid_argument);
}

// The count is 1-based in steps of seven days; the pairs sit on each boundary (7 and 8, 14 and 15,
// and so on), and days 29 to 31 are the fifth occurrence.
TEST(RepeatRule, WeekdayOccurrenceCountsSevenDaysAtATime) {
    const std::pair<int, int> cases[] = {{1, 1},  {7, 1},  {8, 2},  {14, 2}, {15, 3},
                                         {21, 3}, {22, 4}, {28, 4}, {29, 5}, {31, 5}};
    for (const auto& [day, nth] : cases) {
        SCOPED_TRACE(day);
        EXPECT_EQ(weekdayOccurrenceInMonth(day), nth);
    }
}

}  // namespace

}  // namespace dayvane
