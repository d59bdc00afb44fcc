// The next date of a repeating appointment: one step of its repeat rule (the codes, their kinds
// and steps are in repeat_rule.h).
//
// Daily, weekly and every other week add their hours; weekdays adds 24 h and skips Saturday and
// Sunday; monthly on the same day and yearly add their months to the date; monthly on the nth
// weekday takes the same nth weekday of the next month (a fifth one it lacks becomes its last
// day); last day of the month takes the next month's last day; codes above 28 go to day
// `origRepeats` of the next month, clamped to its length. 0 and codes without a rule keep the date.
// "+N h" is elapsed time: across a daylight-saving change the clock part moves by the shift, and
// near midnight so can the date. Monthly and yearly steps are calendar constructions in local
// time: fields out of range roll over (31 April is 1 May, 29 February of a common year is
// 1 March), and the result has no milliseconds or microseconds. Fields are read in datum's own
// zone (local, or UTC for a UTC value); results are local time.
// Pure: no store access. Throws std::range_error when a construction leaves the representable range.
#pragma once

#include "local_date_time.h"

#include <QtGlobal>

namespace dayvane {

LocalDateTime nextRepeatDate(const LocalDateTime& datum, qint64 repeats, qint64 origRepeats);

}  // namespace dayvane
