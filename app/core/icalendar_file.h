// Calendar files in iCalendar form (RFC 5545): appointments to a file and a file to appointments.
//
// This is the only unit that uses libical; everything iCalendar-specific (parsing, serialising,
// time zones, recurrence expansion) happens in libical, and this unit maps between its objects
// and Appointment records. It knows nothing about the store.
//
// Export (write): one VEVENT per appointment with UID, DTSTAMP, DTSTART (local time with the
// given zone's TZID and a VTIMEZONE from libical's built-in zones; floating local time when
// libical does not know the zone; UTC when the zone is UTC), SUMMARY (the text's first line),
// DESCRIPTION (the whole text, when it has more than one line), an RRULE per repeat code and a
// VALARM (ACTION:DISPLAY, TRIGGER:-PT<early>M) when hasNotification is on. Where a repeat code
// has no exact RFC 5545 form, the closest rule is written with an X-DAYVANE-NOTE line that says
// how Dayvane's rule differs. Codes without a rule (negative, 9..28) are written without RRULE.
//
// Import (read): each VEVENT becomes one appointment at its next occurrence at or after `now`
// (its start when it has no rule or lies in the future; the last occurrence of a series that has
// ended). Rules that match a repeat code import as repeating; any other rule (COUNT or UNTIL,
// other intervals, BYHOUR and the like, RDATE, EXDATE, several RRULEs, changed instances) imports
// as that one occurrence and counts as simplified. All-day events are at 0:0 of their day; times
// with a zone (TZID or UTC) are converted to the process's local time; floating times, and times
// whose TZID neither the file nor libical knows, are taken as local time. A VALARM with a relative trigger before the start sets `early` (whole minutes)
// and hasNotification; any other trigger sets hasNotification only. Instances that override one
// occurrence of a series (RECURRENCE-ID) are dropped when the file holds the series itself;
// without it each is an event of its own, keyed by its UID and RECURRENCE-ID.
//
// Bounds against hostile files: components nest at most kMaxNesting deep (counted on the text,
// before libical builds anything); time zone observances (STANDARD, DAYLIGHT) may only repeat
// yearly, by month and day; one budget of kMaxRepeatSteps covers every repeat-rule step and the
// expected time zone expansion of the whole file. A rule that can never occur (30 February) is
// not expanded: the event imports at its start, simplified. Values a rule's list repeats count
// once.
//
// Thread: any; calls are serialised inside (libical keeps a process-wide zone cache), so an
// import may be read on a thread of its own while an export is written elsewhere.
// Failure: read() throws ICalendarError, and returns nothing, for a file that is not a calendar:
// over kMaxFileBytes, not UTF-8, a NUL byte, a content line over kMaxLineBytes, END without
// BEGIN, a file that ends inside a component, nesting deeper than kMaxNesting, no VCALENDAR, a
// component outside VCALENDAR, any error libical reports in a component, a VEVENT without a
// valid DTSTART, a date libical cannot place (month 44) in DTSTART, EXDATE or UNTIL, an
// observance that repeats other than yearly, or a file whose rules need more than
// kMaxRepeatSteps. The message starts with "line N: " and names the component where one is
// concerned. It throws ICalendarCancelled, and returns nothing, once the control's cancel flag
// is set.
#pragma once

#include "appointment.h"
#include "local_date_time.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <stdexcept>

namespace dayvane {

class ICalendarError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The read was cancelled through its control; nothing was returned.
class ICalendarCancelled : public std::runtime_error {
public:
    ICalendarCancelled() : std::runtime_error("the import was cancelled") {}
};

class ICalendarFile {
public:
    static constexpr qint64 kMaxFileBytes = 50LL * 1024 * 1024;
    static constexpr qint64 kMaxLineBytes = 1024LL * 1024;
    static constexpr int kMaxNesting = 16;
    static constexpr qint64 kMaxRepeatSteps = 2'000'000;

    // Shared between the thread that reads and the one that watches: the reader updates
    // `permille` (0..1000) as it goes, sets 1000 when it has read the file, and stops soon after
    // `cancelled` is set.
    struct ReadControl {
        std::atomic<bool> cancelled{false};
        std::atomic<int> permille{0};
    };

    struct ExportItem {
        Appointment appointment;
        QString uid;
    };

    struct ImportedEvent {
        // The event's UID, or one derived from its content when it has none; for a changed
        // instance whose series is not in the file, "<UID>;RECURRENCE-ID[;TZID=<zone>]:<value>".
        QString uid;
        Appointment appointment;  // no id; done 0; origRepeats the day (or the clamp day)
        bool simplified = false;  // its rule or its extra dates could not be kept
    };

    // The file's text (UTF-8, CRLF line ends). `zoneId` is an IANA zone name (the desktop's,
    // see systemZoneId()); `stamp` becomes every DTSTAMP.
    static QByteArray write(const QList<ExportItem>& items, const QString& zoneId, const LocalDateTime& stamp);

    // The events of every VCALENDAR in `data`, in file order. See the header comment for what
    // throws. `control` may be null; when given it must outlive the call.
    static QList<ImportedEvent> read(const QByteArray& data, const LocalDateTime& now, ReadControl* control = nullptr);

    // The IANA name of the process's local zone ("Europe/Berlin"; "UTC" when unknown).
    static QString systemZoneId();

    // The folder of libical's zone files (its "zoneinfo"), for a program that ships its own;
    // called before the first calendar file is read or written. Without it libical uses the
    // folder compiled into it.
    static void useZoneDirectory(const QString& folder);
};

}  // namespace dayvane
