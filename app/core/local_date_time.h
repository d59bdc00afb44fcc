// A point in time with microsecond precision, viewed either in the process's local time zone
// (the TZ environment variable, through the C library) or in UTC.
//
// The value is an instant (microseconds since the Unix epoch) plus a flag that says which calendar
// its fields are read in. Two kinds of arithmetic exist, and the difference matters around
// daylight-saving changes:
//   - elapsed arithmetic (addSeconds, addMicroseconds) moves the instant; the local clock reading
//     can jump by the DST shift, and near midnight that changes the date;
//   - calendar construction (local, utc) builds a value from calendar fields and rolls fields that
//     are out of range over like a calendar: month 13 is January of the next year, day 31 of a
//     30-day month is the 1st of the next month, day 0 is the last day of the month before,
//     hour 24 is midnight of the next day.
//
// Local times that do not exist or exist twice:
//   - a clock reading inside a spring-forward gap (02:30 in Europe/Berlin on the last Sunday of
//     March) resolves the way a wall clock that was not moved yet would read: it is interpreted
//     with the offset in force before the gap, so 02:30 becomes 03:30 after the change;
//   - a clock reading that occurs twice (the autumn overlap) resolves to the first occurrence,
//     the one still on daylight-saving time.
//
// Thread safety: values are immutable and may be shared; conversions call localtime_r/mktime and
// read TZ on every call, so a test may change TZ (followed by tzset()) between calls.
//
// Failure: construction of a value outside ±100,000,000 days around the epoch throws
// std::range_error. parseIso returns std::nullopt for text that is not an ISO 8601 date.
#pragma once

#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace dayvane {

class LocalDateTime {
public:
    // The epoch (1970-01-01T00:00:00Z) viewed in local time. Mostly useful as a placeholder.
    LocalDateTime() = default;

    // Calendar construction in local time (see above for roll-over and DST rules).
    static LocalDateTime local(int year, int month, int day, int hour = 0, int minute = 0,
                               int second = 0, int millisecond = 0, int microsecond = 0);
    // Calendar construction in UTC, with the same roll-over.
    static LocalDateTime utc(int year, int month, int day, int hour = 0, int minute = 0,
                             int second = 0, int millisecond = 0, int microsecond = 0);
    static LocalDateTime fromMicrosecondsSinceEpoch(qint64 us, bool isUtc = false);

    // Parses an ISO 8601 date or date-time: "2026-05-02", "2026-05-02T09:05",
    // "2026-05-02 09:05:00.123456", basic forms without separators, an optional fraction (more
    // than six digits are cut), and an optional "Z" or numeric offset (+01, +0100, +01:00).
    // Without a zone designator the value is local time; with one it is UTC. Out-of-range fields
    // roll over as in local(). Returns nullopt when the text is not in that form.
    static std::optional<LocalDateTime> parseIso(const QString& text);

    qint64 microsecondsSinceEpoch() const { return _us; }
    bool isUtc() const { return _utc; }
    LocalDateTime toLocal() const { return fromMicrosecondsSinceEpoch(_us, false); }
    LocalDateTime toUtc() const { return fromMicrosecondsSinceEpoch(_us, true); }

    // Calendar fields in this value's own zone (local or UTC).
    int year() const;
    int month() const;        // 1..12
    int day() const;          // 1..31
    int hour() const;         // 0..23
    int minute() const;       // 0..59
    int second() const;       // 0..59
    int millisecond() const;  // 0..999
    int microsecond() const;  // 0..999
    int weekday() const;      // Monday = 1 ... Sunday = 7
    // Offset of the value's zone from UTC at this instant, in seconds east of UTC (0 for UTC).
    int timeZoneOffsetSeconds() const;

    // Local midnight of this value's calendar day, the day read in the value's own zone: the day
    // an appointment is on, whatever zone its datum was read in. Always a local value.
    LocalDateTime startOfDay() const;

    LocalDateTime addSeconds(qint64 seconds) const;
    LocalDateTime addMicroseconds(qint64 us) const;
    // this - other, in microseconds.
    qint64 microsecondsTo(const LocalDateTime& later) const { return later._us - _us; }

    // "2026-05-02T09:05:00.000", microseconds appended only when non-zero, "Z" only for UTC.
    // Years outside 0..9999 are written with a sign and six digits.
    QString toIso() const;
    // "2026-05-02 09:05:00.000": the same with a blank between date and time.
    QString toDisplayString() const;
    // The zone offset as a duration text: "1:00:00.000000", "-5:00:00.000000", "0:00:00.000000".
    QString zoneOffsetText() const;

    // Equal when the instant and the UTC flag are equal.
    bool operator==(const LocalDateTime& other) const = default;
    // Orders by instant only.
    std::strong_ordering operator<=>(const LocalDateTime& other) const { return _us <=> other._us; }
    bool isSameInstant(const LocalDateTime& other) const { return _us == other._us; }
    bool isSameDay(const LocalDateTime& other) const;

private:
    LocalDateTime(qint64 us, bool isUtc);
    struct Fields;
    Fields fields() const;
    // The text of toIso (separator 'T', six-digit years) and toDisplayString (' ', plain years).
    QString formatted(char separator, bool sixDigitYears) const;

    qint64 _us = 0;
    bool _utc = false;
};

// Formats a duration in microseconds as "H:MM:SS.ffffff" ("-" in front when negative).
QString formatDurationText(qint64 microseconds);

}  // namespace dayvane
