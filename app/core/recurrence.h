// The next date of a repeating appointment: one step of its repeat rule.
//
// Codes: 1 daily (+24 h), 2 weekdays (+24 h, skipping Saturday and Sunday), 3 weekly (+168 h),
// 4 every other week (+336 h), 5 monthly on the same day, 6 monthly on the same nth weekday,
// 7 yearly, 8 last day of the month, above 28 monthly on day `origRepeats` clamped to the month's
// length; any other code (0, negative, 9..28) keeps the date.
// "+N h" is elapsed time: across a daylight-saving change the clock part moves by the shift, and
// near midnight so can the date. Monthly and yearly steps are calendar constructions in local
// time: fields out of range roll over (31 April is 1 May, 29 February of a common year is
// 1 March), and the result has no milliseconds or microseconds. Fields are read in datum's own
// zone (local, or UTC for a UTC value); results are local time.
// Pure: no store access. Throws std::range_error when a construction leaves the representable range.
#pragma once

#include "local_date_time.h"

#include <QtGlobal>

LocalDateTime nextRepeatDate(const LocalDateTime& datum, qint64 repeats, qint64 origRepeats);
