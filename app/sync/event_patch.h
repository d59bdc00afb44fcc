// Writing a user's edit back into a server's calendar object without losing what Dayvane does not show.
//
// A calendar object on a CalDAV server was usually written by another program: attendees, a
// location, time zones with names of their own, changed instances (RECURRENCE-ID), properties
// Dayvane has no field for. Dayvane shows such an event simplified; when the user edits it, only
// the properties Dayvane owns are changed in the server's own text, and everything else stays
// byte for byte: other properties with their parameters and folding, other components
// (changed instances, VTIMEZONEs, VTODOs), blank lines and line ends.
//
// Only the master VEVENT (the one without RECURRENCE-ID) changes, and only where `before` and
// `after` differ in what the calendar file mapping (icalendar_file.h) carries:
//   text     SUMMARY when the first line changed. DESCRIPTION stays as it is while the object
//            still reads as the new text (a description that does not repeat the summary, as
//            other programs write it); otherwise it becomes export's DESCRIPTION, or goes when
//            the new text has one line.
//   time     DTSTART becomes the new local time as export writes it (TZID=zoneId; that zone's
//            VTIMEZONE is added when the object has none of that name); DTEND, when present,
//            moves with it so that the duration stays (whole days between two dates, the
//            elapsed time otherwise); DURATION stays. An all-day event becomes a timed one.
//            A changed repeat code also moves DTSTART to the appointment's time when the series
//            starts elsewhere, so that the new rule counts from the date the user sees.
//   repeat   RRULE (and export's X-DAYVANE-NOTE) replaced by export's, or removed when the new
//            code has none: when the code changed, or when a moved start makes the server's
//            rule mean another code (a weekly rule BYDAY=WE moved to a Thursday).
//   alarm    the master's VALARMs replaced by export's one, or removed when the reminder is off.
// When anything changed: DTSTAMP becomes `stamp` (UTC), SEQUENCE goes up by one and
// LAST-MODIFIED becomes `stamp` where the object has them. When nothing changed the object is
// returned as it was. New lines come from ICalendarFile::write's rendering of `after`, written
// with the object's line ends.
//
// Thread: any (ICalendarFile serialises its libical use).
// Failure: throws ICalendarError for an object that cannot be patched: BEGIN and END that do
// not pair up, no VEVENT without RECURRENCE-ID, more than one, or a result that libical does
// not read (the object's own faults included). The message starts with "line N: " where a line
// is concerned.
#pragma once

#include "appointment.h"
#include "icalendar_file.h"
#include "local_date_time.h"

#include <QByteArray>
#include <QString>

namespace dayvane::event_patch {

// The server's calendar object with only the properties Dayvane owns changed from `before` (the
// appointment as Dayvane read this object) to `after` (what the user made of it). `zoneId` and
// `stamp` as for ICalendarFile::write.
QByteArray patchEvent(const QByteArray& object, const Appointment& before, const Appointment& after,
                      const QString& zoneId, const LocalDateTime& stamp);

}  // namespace dayvane::event_patch
