// The English (US) texts of times and dates that screens, reminders and log lines show: the
// 12-hour clock, month and weekday names, ordinal numbers. Every unit that writes one of these
// takes it from here, so the same value reads the same everywhere.
//
// Pure and thread-safe: reads nothing but its arguments.
#pragma once

#include "appointment.h"

#include <QString>

namespace dayvane {

// 12-hour clock: "12:05 AM", "11:59 AM", "12:00 PM", "2:30 PM". Values outside 0..23 and 0..59
// (rows are read without a range check) are written as they come: hour 25 reads "13:00 PM".
QString formatTime(TimeOfDay time);
// 1 -> "January" ... 12 -> "December"; an empty text for any other number.
QString monthName(int month);
// Monday = 1 -> "Monday" ... Sunday = 7 -> "Sunday" (LocalDateTime::weekday()); an empty text for
// any other number.
QString weekdayName(int weekday);
// "st", "nd", "rd" or "th" after a number written in decimal, by its last digit: 1st, 2nd, 3rd,
// 4th, 21st, 22nd; 11, 12 and 13 themselves take "th".
QString ordinalSuffix(qint64 n);
// The number and its suffix: "31st".
QString ordinal(qint64 n);

}  // namespace dayvane
