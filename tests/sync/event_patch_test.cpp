// Writing an edit back into an event that another program wrote: only what Dayvane owns changes,
// everything else stays byte for byte, and the result reads back as the edited appointment.
// Runs under every test zone.
#include "event_patch.h"
#include "icalendar_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dayvane {

namespace {

using event_patch::patchEvent;

// Thursday 17 December 2026, 10:00 local time.
const LocalDateTime kNow = LocalDateTime::local(2026, 12, 17, 10, 0);
// The UTC time patchEvent writes into DTSTAMP and LAST-MODIFIED; 09:30 UTC appears as "T093000Z"
// in kStampLines.
const LocalDateTime kStamp = LocalDateTime::utc(2026, 12, 17, 9, 30);

// A weekly meeting as a groupware server keeps it: a zone of its own name, a folded description
// with escapes, attendees (one folded), X- properties with parameters, an alarm of its own and a
// moved instance.
const QByteArray kObject =
    "BEGIN:VCALENDAR\r\n"
    "VERSION:2.0\r\n"
    "PRODID:-//Example Corp//Groupware 4.2//EN\r\n"
    "BEGIN:VTIMEZONE\r\n"
    "TZID:W. Europe Standard Time\r\n"
    "BEGIN:STANDARD\r\n"
    "DTSTART:16010101T030000\r\n"
    "TZOFFSETFROM:+0200\r\n"
    "TZOFFSETTO:+0100\r\n"
    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\n"
    "END:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\n"
    "DTSTART:16010101T020000\r\n"
    "TZOFFSETFROM:+0100\r\n"
    "TZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\n"
    "END:DAYLIGHT\r\n"
    "END:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:planning-7f3a@example.com\r\n"
    "DTSTAMP:20261101T080000Z\r\n"
    "CREATED:20261101T080000Z\r\n"
    "LAST-MODIFIED:20261101T080000Z\r\n"
    "SEQUENCE:3\r\n"
    "DTSTART;TZID=W. Europe Standard Time:20270106T100000\r\n"
    "DTEND;TZID=W. Europe Standard Time:20270106T113000\r\n"
    "RRULE:FREQ=WEEKLY;BYDAY=WE\r\n"
    "SUMMARY:Planning\r\n"
    "DESCRIPTION:Quarterly planning with the whole team\\, bring the numbers fro\r\n"
    " m last quarter and the draft roadmap\\; we meet in the large room.\r\n"
    "LOCATION:Room 4.12\r\n"
    "ORGANIZER;CN=\"Example, Ann\":mailto:ann@example.com\r\n"
    "ATTENDEE;CN=Bob;ROLE=REQ-PARTICIPANT;PARTSTAT=ACCEPTED;RSVP=TRUE:mailto:bob@e\r\n"
    " xample.com\r\n"
    "ATTENDEE;CN=Eve;PARTSTAT=NEEDS-ACTION:mailto:eve@example.com\r\n"
    "CATEGORIES:Work,Planning\r\n"
    "X-MOZ-GENERATION:5\r\n"
    "X-EXAMPLE-ROOM;X-FLOOR=4:Large room\r\n"
    "BEGIN:VALARM\r\n"
    "ACTION:DISPLAY\r\n"
    "TRIGGER:-PT15M\r\n"
    "DESCRIPTION:Reminder\r\n"
    "X-EXAMPLE-ALARM-ID:a1\r\n"
    "END:VALARM\r\n"
    "END:VEVENT\r\n"
    "BEGIN:VEVENT\r\n"
    "UID:planning-7f3a@example.com\r\n"
    "RECURRENCE-ID;TZID=W. Europe Standard Time:20270113T100000\r\n"
    "DTSTAMP:20261102T090000Z\r\n"
    "SEQUENCE:1\r\n"
    "DTSTART;TZID=W. Europe Standard Time:20270113T140000\r\n"
    "DTEND;TZID=W. Europe Standard Time:20270113T153000\r\n"
    "SUMMARY:Planning (moved)\r\n"
    "LOCATION:Room 2.01\r\n"
    "END:VEVENT\r\n"
    "END:VCALENDAR\r\n";

// The lines every change sets, in the master only.
const std::vector<std::pair<QByteArray, QByteArray>> kStampLines = {
    {"DTSTAMP:20261101T080000Z\r\n", "DTSTAMP:20261217T093000Z\r\n"},
    {"LAST-MODIFIED:20261101T080000Z\r\n", "LAST-MODIFIED:20261217T093000Z\r\n"},
    {"SEQUENCE:3\r\n", "SEQUENCE:4\r\n"},
};

// Turns every CRLF into a bare LF, so each case can also check that a patched LF file keeps LF
// line ends.
QByteArray withLf(QByteArray text) { return text.replace("\r\n", "\n"); }

// Reads the object at kNow and returns the first imported event whose uid does not contain
// "RECURRENCE-ID", which is how this helper tells the series from its moved instances. Throws when
// there is no such event.
Appointment masterOf(const QByteArray& object) {
    for (const ICalendarFile::ImportedEvent& event : ICalendarFile::read(object, kNow)) {
        if (!event.uid.contains(QLatin1String("RECURRENCE-ID"))) return event.appointment;
    }
    throw std::runtime_error("no master event");
}

// What the calendar file carries of an appointment, readable in a failure message.
std::string mapped(const Appointment& a) {
    // Prints every field the calendar file carries: start, time of day, text, alarm flag, lead
    // time (0 without alarm), repeat code and origRepeats. Fields the file does not carry, such as
    // bell or music, are left out, so two appointments print the same exactly when the file stores
    // them the same.
    return QStringLiteral("%1 %2 [%3] alarm %4 early %5 repeats %6/%7")
        .arg(a.appointmentTime().toIso(), wannText(a.wann), a.text)
        .arg(int(a.hasNotification))
        .arg(a.hasNotification ? a.early : 0)
        .arg(a.repeats)
        .arg(a.origRepeats)
        .toStdString();
}

// "DTSTART;TZID=<test zone>:20270414T100000": how export writes a local time in the test zone.
QByteArray timeLine(const char* name, const LocalDateTime& local) {
    // In UTC, export writes a UTC time with a Z suffix; elsewhere, the wall time with the zone's
    // id as TZID. Example: 10:00 local in a non-UTC zone gives "DTSTART;TZID=<zone>:...T100000"
    // and CRLF.
    const QString zone = ICalendarFile::systemZoneId();
    const LocalDateTime t = zone == QLatin1String("UTC") ? local.toUtc() : local;
    const QByteArray value = QString::asprintf("%04d%02d%02dT%02d%02d%02d", t.year(), t.month(), t.day(), t.hour(),
                                               t.minute(), t.second())
                                 .toLatin1();
    if (zone == QLatin1String("UTC")) return QByteArray(name) + ":" + value + "Z\r\n";
    return QByteArray(name) + ";TZID=" + zone.toUtf8() + ":" + value + "\r\n";
}

// The test zone's VTIMEZONE cut out of `text`, or an empty text when it has none.
QByteArray takeZone(QByteArray& text, const QByteArray& lineEnd) {
    // Finds the TZID line of the test zone ending with `lineEnd`, walks back to its
    // BEGIN:VTIMEZONE and forward past the matching END:VTIMEZONE line, then cuts that block out
    // of `text` and returns it. A block with another id, such as the object's own zone, stays in
    // `text`.
    const qsizetype tzid = text.indexOf("TZID:" + ICalendarFile::systemZoneId().toUtf8() + lineEnd);
    if (tzid < 0) return {};
    const qsizetype begin = text.lastIndexOf("BEGIN:VTIMEZONE", tzid);
    const QByteArray end = "END:VTIMEZONE" + lineEnd;
    const qsizetype after = text.indexOf(end, tzid) + end.size();
    const QByteArray zone = text.mid(begin, after - begin);
    text.remove(begin, after - begin);
    return zone;
}

// Moves the appointment to a day and time, and sets origRepeats to the day of the month, as
// appointmentAt does.
void setDay(Appointment& a, int year, int month, int day, int hour, int minute) {
    a.datum = LocalDateTime::local(year, month, day);
    a.wann = TimeOfDay{hour, minute};
    a.origRepeats = day;
}

// The folded DESCRIPTION exactly as it stands in kObject, both physical lines, so a case can
// replace or drop the whole property.
const QByteArray kDescription =
    "DESCRIPTION:Quarterly planning with the whole team\\, bring the numbers fro\r\n"
    " m last quarter and the draft roadmap\\; we meet in the large room.\r\n";
// The object's own alarm block; the reminder cases replace or drop it as a whole.
const QByteArray kAlarm =
    "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:Reminder\r\nX-EXAMPLE-ALARM-ID:a1\r\nEND:VALARM\r\n";

TEST(EventPatch, ChangesOnlyWhatTheUserChanged) {
    const Appointment before = masterOf(kObject);
    // The cases below assume the master imports as weekly (repeat code 3) with an alarm.
    ASSERT_EQ(before.repeats, 3) << mapped(before);
    ASSERT_TRUE(before.hasNotification);
    const LocalDateTime april14 = LocalDateTime::local(2027, 4, 14, 10, 0);
    const LocalDateTime april15 = LocalDateTime::local(2027, 4, 15, 10, 0);

    struct Case {
        const char* name;
        std::function<void(Appointment&)> edit;
        // The object's lines that change (an empty new text: removed), besides DTSTAMP, SEQUENCE
        // and LAST-MODIFIED; none at all: the object comes back as it was.
        std::vector<std::pair<QByteArray, QByteArray>> lines;
        // True when the case moves the start, so the patch has to add the test zone's VTIMEZONE;
        // in UTC nothing is added.
        bool zoneAdded = false;
    };
    // The description part of the text, everything after its first line; the summary case keeps it
    // so that only SUMMARY changes.
    const QByteArray rest = before.text.section(QLatin1Char('\n'), 1).toUtf8();
    const Case cases[] = {
        {"fields the file does not carry", [](Appointment& a) {
             a.bell = !a.bell;
             a.music = true;
             a.done = 1;
         }, {}},
        {"summary: the description stays as it stands",
         [&](Appointment& a) { a.text = "Roadmap review\n" + QString::fromUtf8(rest); },
         {{"SUMMARY:Planning\r\n", "SUMMARY:Roadmap review\r\n"}}},
        {"description", [](Appointment& a) { a.text = "Planning\nBring the Q4 numbers."; },
         {{kDescription, "DESCRIPTION:Planning\\nBring the Q4 numbers.\r\n"}}},
        {"description removed", [](Appointment& a) { a.text = "Planning"; }, {{kDescription, ""}}},
        // Wednesday 14 April 2027 lies past the spring change of every DST zone of the tests
        // (Berlin, New York) and the autumn change of the southern ones (Lord Howe, Santiago).
        {"time, across a DST change: the length stays", [&](Appointment& a) { setDay(a, 2027, 4, 14, 10, 0); },
         {{"DTSTART;TZID=W. Europe Standard Time:20270106T100000\r\n", timeLine("DTSTART", april14)},
          {"DTEND;TZID=W. Europe Standard Time:20270106T113000\r\n", timeLine("DTEND", april14.addSeconds(90 * 60))}},
         true},
        {"time to a Thursday: the rule's weekday follows",
         [&](Appointment& a) { setDay(a, 2027, 4, 15, 10, 0); },
         {{"DTSTART;TZID=W. Europe Standard Time:20270106T100000\r\n", timeLine("DTSTART", april15)},
          {"DTEND;TZID=W. Europe Standard Time:20270106T113000\r\n", timeLine("DTEND", april15.addSeconds(90 * 60))},
          {"RRULE:FREQ=WEEKLY;BYDAY=WE\r\n", "RRULE:FREQ=WEEKLY\r\n"}},
         true},
        {"repeat code", [](Appointment& a) { a.repeats = 1; }, {{"RRULE:FREQ=WEEKLY;BYDAY=WE\r\n", "RRULE:FREQ=DAILY\r\n"}}},
        {"no repeat", [](Appointment& a) { a.repeats = 0; }, {{"RRULE:FREQ=WEEKLY;BYDAY=WE\r\n", ""}}},
        {"reminder earlier", [](Appointment& a) { a.early = 30; },
         {{kAlarm, "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT30M\r\nDESCRIPTION:Planning\r\nEND:VALARM\r\n"}}},
        {"reminder off", [](Appointment& a) { a.hasNotification = false; }, {{kAlarm, ""}}},
    };
    // Every case runs on the CRLF object and on its LF copy.
    for (const bool lf : {false, true}) {
        const QByteArray lineEnd = lf ? "\n" : "\r\n";
        const QByteArray object = lf ? withLf(kObject) : kObject;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (lf ? ", LF" : ", CRLF"));
            Appointment after = before;
            c.edit(after);
            const QByteArray patched = patchEvent(object, before, after, ICalendarFile::systemZoneId(), kStamp);

            // The expected object is built from the CRLF text and converted afterwards, so the
            // line pairs above can all be written with CRLF.
            QByteArray expected = kObject;
            std::vector<std::pair<QByteArray, QByteArray>> lines = c.lines;
            // The stamp lines change only when something else changed; a case with no lines
            // expects the object untouched.
            if (!lines.empty()) lines.insert(lines.end(), kStampLines.begin(), kStampLines.end());
            for (const auto& [from, to] : lines) {
                // Each old text must occur exactly once, so that replace changes the intended
                // place and nothing else.
                ASSERT_EQ(expected.count(from), 1) << from.toStdString();
                expected.replace(from, to);
            }
            if (lf) expected = withLf(expected);
            QByteArray rest = patched;
            // The added zone block depends on the test zone, so it is cut out and checked apart
            // from the rest.
            const QByteArray zone = takeZone(rest, lineEnd);
            EXPECT_EQ(!zone.isEmpty(), c.zoneAdded && ICalendarFile::systemZoneId() != QLatin1String("UTC"));
            // In an LF file the added zone must use LF too.
            EXPECT_FALSE(lf && zone.contains('\r'));
            EXPECT_EQ(rest.toStdString(), expected.toStdString());
            // libical reads it, as the edited appointment.
            EXPECT_EQ(mapped(masterOf(patched)), mapped(after));
        }
    }
}

TEST(EventPatch, AllDayEventMovedBecomesTimedAndKeepsItsDays) {
    // An all-day event from the sixth to the ninth, three days, with no LAST-MODIFIED or SEQUENCE.
    const QByteArray object =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n"
        "BEGIN:VEVENT\r\nUID:trip\r\nDTSTAMP:20261101T080000Z\r\n"
        "DTSTART;VALUE=DATE:20270106\r\nDTEND;VALUE=DATE:20270109\r\nSUMMARY:Trip\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const Appointment before = masterOf(object);
    Appointment after = before;
    // Moved to a timed start at 8:15, it ends three days later at 8:15 wall time, even where a
    // spring change makes one of those days 23 hours long. Only DTSTAMP changes besides the times,
    // since the object has no LAST-MODIFIED or SEQUENCE to update.
    setDay(after, 2027, 3, 26, 8, 15);  // three days across the spring change in Berlin
    QByteArray patched = patchEvent(object, before, after, ICalendarFile::systemZoneId(), kStamp);
    takeZone(patched, "\r\n");
    EXPECT_EQ(patched.toStdString(),
              ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n"
               "BEGIN:VEVENT\r\nUID:trip\r\nDTSTAMP:20261217T093000Z\r\n" +
               timeLine("DTSTART", LocalDateTime::local(2027, 3, 26, 8, 15)) +
               timeLine("DTEND", LocalDateTime::local(2027, 3, 29, 8, 15)) +
               "SUMMARY:Trip\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                  .toStdString());
}

// The start is floating (no Z, no TZID), so its weekday is Monday in every test zone. Import shows
// the series on its next Monday at or after kNow, as the assertion checks. Changing the repeat
// code rewrites DTSTART to that shown date, so the new daily rule starts there and not at the
// series' first date.
TEST(EventPatch, NewRepeatCodeCountsFromTheDateTheUserSees) {
    // Weekly on Mondays since January 2025 (floating, so Monday in every zone).
    const QByteArray object =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n"
        "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20250101T080000Z\r\n"
        "DTSTART:20250106T090000\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:Standup\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n";
    const Appointment before = masterOf(object);
    ASSERT_EQ(mapped(before), mapped([] {
                  Appointment a;
                  a.text = QStringLiteral("Standup");
                  setDay(a, 2026, 12, 21, 9, 0);
                  a.repeats = 3;
                  return a;
              }()));
    Appointment after = before;
    after.repeats = 1;  // daily from Monday 21 December, not from January 2025
    QByteArray patched = patchEvent(object, before, after, ICalendarFile::systemZoneId(), kStamp);
    EXPECT_EQ(mapped(masterOf(patched)), mapped(after));
    takeZone(patched, "\r\n");
    EXPECT_EQ(patched.toStdString(),
              ("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n"
               "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:20261217T093000Z\r\n" +
               timeLine("DTSTART", LocalDateTime::local(2026, 12, 21, 9, 0)) +
               "RRULE:FREQ=DAILY\r\nSUMMARY:Standup\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                  .toStdString());
}

// Patching a patched object again must not add a second block for the test zone: the first cut
// finds one, the second none, and the object's own zone is still there.
TEST(EventPatch, TimeZoneIsAddedOnce) {
    if (ICalendarFile::systemZoneId() == QLatin1String("UTC")) GTEST_SKIP() << "UTC times need no VTIMEZONE";
    const Appointment before = masterOf(kObject);
    Appointment moved = before;
    setDay(moved, 2027, 4, 14, 10, 0);
    const QByteArray once = patchEvent(kObject, before, moved, ICalendarFile::systemZoneId(), kStamp);
    Appointment again = moved;
    setDay(again, 2027, 4, 21, 11, 0);
    QByteArray twice = patchEvent(once, moved, again, ICalendarFile::systemZoneId(), kStamp);
    EXPECT_FALSE(takeZone(twice, "\r\n").isEmpty());
    EXPECT_TRUE(takeZone(twice, "\r\n").isEmpty());
    EXPECT_TRUE(twice.contains("TZID:W. Europe Standard Time\r\n"));
}

// Objects whose structure is refused: no master VEVENT, a second master, unbalanced BEGIN and END,
// or a VCALENDAR never closed. In "two events", head takes three lines and the first master six,
// so the second master begins on the object's tenth line.
TEST(EventPatch, ObjectWithoutOneEventIsRefused) {
    const QByteArray head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//EN\r\n";
    const QByteArray instance =
        "BEGIN:VEVENT\r\nUID:u\r\nDTSTAMP:20261101T080000Z\r\nRECURRENCE-ID:20270113T100000Z\r\n"
        "DTSTART:20270113T140000Z\r\nSUMMARY:Moved\r\nEND:VEVENT\r\n";
    const QByteArray master = "BEGIN:VEVENT\r\nUID:u\r\nDTSTAMP:20261101T080000Z\r\nDTSTART:20270106T100000Z\r\n"
                              "SUMMARY:Series\r\nEND:VEVENT\r\n";
    const struct {
        const char* name;
        QByteArray object;
        const char* message;
    } cases[] = {
        {"a changed instance alone", head + instance + "END:VCALENDAR\r\n", "line 1: the object holds no VEVENT"},
        {"a task", head + "BEGIN:VTODO\r\nUID:t\r\nSUMMARY:Task\r\nEND:VTODO\r\nEND:VCALENDAR\r\n",
         "line 1: the object holds no VEVENT"},
        {"two events", head + master + master + "END:VCALENDAR\r\n", "line 10: a second VEVENT without RECURRENCE-ID"},
        {"END without BEGIN", "END:VEVENT\r\n" + head + master + "END:VCALENDAR\r\n", "line 1: END:VEVENT without BEGIN"},
        {"END of another component", head + "END:VEVENT\r\n" + master + "END:VCALENDAR\r\n",
         "line 4: END:VEVENT closes BEGIN:VCALENDAR of line 1"},
        {"not closed", head + master, "line 1: VCALENDAR is not closed"},
    };
    // The two appointments differ only in text; the structure is refused before any of it matters.
    Appointment before;
    before.text = QStringLiteral("Series");
    Appointment after = before;
    after.text = QStringLiteral("Series, renamed");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            patchEvent(c.object, before, after, ICalendarFile::systemZoneId(), kStamp);
            ADD_FAILURE() << "accepted";
        } catch (const ICalendarError& error) {
            // rfind with position 0 returns 0 only when the message starts with the expected text,
            // so only the message's beginning is compared.
            EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << error.what();
        }
    }
}

}  // namespace

}  // namespace dayvane
