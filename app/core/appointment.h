// The calendar's one data record and its row format.
//
// An Appointment is a plain mutable value. Its day is the calendar date of `datum` (local time);
// its time of day is `wann`. `toMap` and `fromMap` convert to and from the row of the
// `appointments` table, column for column and in column order.
#pragma once

#include "local_date_time.h"
#include "row.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace dayvane {

struct TimeOfDay {
    int hour = 0;    // 0..23 when made by the editor; rows are read without a range check
    int minute = 0;  // 0..59, likewise
    bool operator==(const TimeOfDay&) const = default;
};

// Raised by Appointment::fromMap for a row it cannot read; what() names the column and the reason.
class AppointmentFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Appointment {
public:
    std::optional<qint64> id;
    LocalDateTime datum;
    TimeOfDay wann;
    QString text;
    bool hasNotification = false;
    bool bell = false;
    qint64 repeats = 0;
    qint64 origRepeats = 0;
    qint64 minutes = 0;
    qint64 dayOfWeek = 0;
    qint64 dayOfMonth = 0;
    qint64 week = 0;
    qint64 month = 0;
    qint64 done = 0;
    bool music = false;
    qint64 early = 0;
    std::optional<QString> uri;

    // The seventeen columns in order; "id" and "uri" are present (null) when absent.
    Row toMap() const;
    // Builds a record from a row; throws AppointmentFormatError when `wann` has no ":", `datum` is
    // not ISO 8601 text, or a column holds a value of the wrong kind.
    static Appointment fromMap(const Row& row);

    // The local date-time of the appointment: datum's calendar date at wann, zero seconds.
    LocalDateTime appointmentTime() const;

    bool operator==(const Appointment&) const = default;
};

// "9:5" for 09:05: hour and minute without leading zeros.
QString wannText(TimeOfDay time);

}  // namespace dayvane
