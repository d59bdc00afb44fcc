// The next date of a repeating appointment: one step of its repeat rule (the codes, their kinds
// and steps are in repeat_rule.h), and the first occurrence from a given time on.
//
// Every rule works on calendar days and keeps the wall-clock time: daily, weekdays, weekly and
// every other week go the same local clock time 1, 7 or 14 days later (weekdays skips Saturday
// and Sunday), whatever daylight-saving change lies between; monthly on the same day and yearly
// add their months to the date; monthly on the nth weekday takes the same nth weekday of the next
// month (a fifth one it lacks becomes its last day); last day of the month takes the next month's
// last day; codes above 28 go to day `origRepeats` of the next month, clamped to its length. 0 and
// codes without a rule keep the date.
//
// The clock part: a datum at the start of its local day stays at the start of the day (local
// midnight, or the first instant of a day whose clocks skip midnight); any other datum keeps its
// hour, minute and second (a reading inside a spring-forward gap resolves as local() does). Day
// steps keep the fraction of a second too; month steps drop it. Fields out of range roll over like
// a calendar (31 April is 1 May, 29 February of a common year is 1 March). Fields are read in
// datum's own zone (local, or UTC for a UTC value); results are local time.
// Pure: no store access. Throws std::range_error when a construction leaves the representable range.
#pragma once

#include "local_date_time.h"

#include <QtGlobal>

namespace dayvane {

LocalDateTime nextRepeatDate(const LocalDateTime& datum, qint64 repeats, qint64 origRepeats);

// The first of datum, nextRepeatDate(datum), nextRepeatDate(nextRepeatDate(datum)), ... whose
// appointment time (its calendar day at hour:minute, zero seconds) is at or after `notBefore`, the
// same as stepping one occurrence at a time. A rule that does not move the date (0, negative codes,
// 9 to 28) gives one step: datum itself. Runs in time proportional to the months between datum and
// notBefore at most (day steps jump).
LocalDateTime firstRepeatDateFrom(const LocalDateTime& datum, qint64 repeats, qint64 origRepeats, int hour,
                                  int minute, const LocalDateTime& notBefore);

}  // namespace dayvane
