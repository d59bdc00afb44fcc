// The repeat codes that an appointment's `repeats` holds, and what each one means: its kind, the
// label the editor shows for it and the step that gives its next date. Every unit that reads a
// code reads it through this table: the next-date rules (recurrence.h), the editor's options and
// labels, and the calendar file mapping (icalendar_file.h). Storage stays the plain integer.
//
//   code        kind                 step          label (on Friday 31 January 2025)
//   0           None                 -             "Does not repeat"
//   1           Daily                1 day         "Daily"
//   2           Weekdays             1 day         "Weekdays" (Saturday and Sunday skipped)
//   3           Weekly               7 days        "Every Friday"
//   4           EveryOtherWeek       14 days       "Every other Friday"
//   5           MonthlyOnDay         1 month       "Every month on the 31st (best effort)"
//   6           MonthlyOnNthWeekday  1 month       "5th Friday of the month (best effort)"
//   7           Yearly               12 months     "Every year on the 31st of January"
//   8           LastDayOfMonth       1 month       "Last day of the month"
//   above 28    MonthlyOnStoredDay   1 month       "Does not repeat" (the editor never offers it)
//   any other   NoRule               -             "Does not repeat"
//
// Days and months are calendar steps: the same local wall-clock time that many days or months
// later, across daylight-saving changes too (recurrence.h). MonthlyOnStoredDay goes to day `origRepeats` of the next month,
// or its last day when the month is shorter. NoRule (negative codes, 9..28) keeps the date; like
// every code above 0 it still counts as repeating.
//
// Pure and thread-safe: the table is constant.
#pragma once

#include "local_date_time.h"

#include <QList>
#include <QString>
#include <QtGlobal>

namespace dayvane {

// The kinds of codes 0..8 have the code's value.
enum class RepeatKind : int {
    None = 0,
    Daily = 1,
    Weekdays = 2,
    Weekly = 3,
    EveryOtherWeek = 4,
    MonthlyOnDay = 5,
    MonthlyOnNthWeekday = 6,
    Yearly = 7,
    LastDayOfMonth = 8,
    MonthlyOnStoredDay,
    NoRule,
};

// One step of a rule: calendar days or calendar months, never both; neither for None and NoRule.
struct RepeatStep {
    qint64 days = 0;
    int months = 0;
    bool operator==(const RepeatStep&) const = default;
};

struct RepeatRule {
    RepeatKind kind;
    RepeatStep step;
    // The editor's label on `day` (the appointment's day, read in its own zone).
    QString (*labelOn)(const LocalDateTime& day);

    QString label(const LocalDateTime& day) const { return labelOn(day); }
};

// The rule of a stored code; every code has one (see the table above).
const RepeatRule& repeatRule(qint64 code);
// The code that stands for `kind`. MonthlyOnStoredDay stands for every code above 28 and NoRule
// for negative codes and 9..28: asking for them throws std::invalid_argument.
qint64 repeatCode(RepeatKind kind);
// The codes the editor offers for `day`, in its order: 0 to 6, then 8 when `day` is the last day
// of its month, then 7.
QList<qint64> editorRepeatCodes(const LocalDateTime& day);
// Whether `day` is the last day of its month (read in its own zone).
bool isLastDayOfMonth(const LocalDateTime& day);
// Which of its month's weekdays of that name a day is: 1 for days 1-7 ... 5 for days 29-31.
int weekdayOccurrenceInMonth(int dayOfMonth);

}  // namespace dayvane
