// Calendar files without a store: which rules become which repeat codes, where an event lands
// relative to now, time zones, reminders, files from other programs and files that must be
// rejected. Runs under every test zone.
#include "hostile_calendars.h"
#include "icalendar_file.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <string>

namespace dayvane {

namespace {

// Thursday 17 December 2026, 10:00 local time.
const LocalDateTime kNow = LocalDateTime::local(2026, 12, 17, 10, 0);

QByteArray calendar(const QByteArray& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}

QByteArray event(const QByteArray& lines, const QByteArray& uid = "e1") {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

// Throws unless the file yields exactly one event. A case whose event is dropped or split then
// fails instead of reading past the list.
ICalendarFile::ImportedEvent only(const QByteArray& lines) {
    const QList<ICalendarFile::ImportedEvent> events = ICalendarFile::read(calendar(event(lines)), kNow);
    if (events.size() != 1) throw std::runtime_error("expected one event");
    return events.first();
}

// Reads from the directory named by the DAYVANE_ICS_DATA_DIR macro. A missing file throws, so a
// case never parses empty data by accident.
QByteArray readData(const QString& name) {
    QFile file(QStringLiteral(DAYVANE_ICS_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing test file");
    return file.readAll();
}

// Returns the ICalendarError message, or "(accepted)" when read returns normally. Any other
// exception type goes on to the test.
std::string errorOf(const QByteArray& data) {
    try {
        ICalendarFile::read(data, kNow);
    } catch (const ICalendarError& error) {
        return error.what();
    }
    return "(accepted)";
}

// All rows use the kNow of Thursday 17 December 2026, 10:00. Daily at 09:30 has passed today, so
// it moves to the 18th; at 11:30 it is still ahead and stays on the 17th. In each row origRepeats
// is the day of the month of datum. Rules the import cannot express are simplified: each becomes
// repeats 0 at its next occurrence with simplified set. A weekly COUNT=3 from 6 January 2020 ends
// on the 20th, and that last date is kept. BYSETPOS=-9 picks nothing from four candidates, so the
// event stays at its start.
TEST(ICalendarImport, RulesBecomeRepeatCodesOrAreSimplified) {
    struct Case {
        const char* name;
        QByteArray lines;
        const char* datum;  // expected local day
        qint64 repeats;
        qint64 origRepeats;
        bool simplified;
    };
    // Floating times, so that the expected days hold in every zone.
    const Case cases[] = {
        {"single future", "DTSTART:20270105T093000\r\n", "2027-01-05", 0, 5, false},
        {"single past stays at its start", "DTSTART:20200105T093000\r\n", "2020-01-05", 0, 5, false},
        {"daily from the past moves to tomorrow", "DTSTART:20200105T093000\r\nRRULE:FREQ=DAILY\r\n", "2026-12-18", 1, 18, false},
        {"daily later today is today", "DTSTART:20200105T113000\r\nRRULE:FREQ=DAILY\r\n", "2026-12-17", 1, 17, false},
        {"weekdays as WEEKLY", "DTSTART:20261218T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\n", "2026-12-18", 2, 18, false},
        {"weekdays as DAILY", "DTSTART:20261218T090000\r\nRRULE:FREQ=DAILY;BYDAY=FR,MO,TU,WE,TH\r\n", "2026-12-18", 2, 18, false},
        {"weekly", "DTSTART:20261201T090000\r\nRRULE:FREQ=WEEKLY\r\n", "2026-12-22", 3, 22, false},
        {"weekly with its own day", "DTSTART:20261201T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=TU\r\n", "2026-12-22", 3, 22, false},
        {"every two weeks", "DTSTART:20261201T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=2\r\n", "2026-12-29", 4, 29, false},
        {"monthly", "DTSTART:20260110T090000\r\nRRULE:FREQ=MONTHLY\r\n", "2027-01-10", 5, 10, false},
        {"monthly by day", "DTSTART:20260110T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=10\r\n", "2027-01-10", 5, 10, false},
        {"second Tuesday", "DTSTART:20260113T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=2TU\r\n", "2027-01-12", 6, 12, false},
        {"last Friday on a fifth one", "DTSTART:20270129T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=-1FR\r\n", "2027-01-29", 6, 29, false},
        {"last Friday on a fourth one", "DTSTART:20261225T090000\r\nRRULE:FREQ=MONTHLY;BYDAY=-1FR\r\n", "2026-12-25", 0, 25, true},
        {"yearly", "DTSTART:20200301T090000\r\nRRULE:FREQ=YEARLY\r\n", "2027-03-01", 7, 1, false},
        {"last day of the month", "DTSTART:20260131T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\n", "2026-12-31", 8, 31, false},
        {"day 31 clamped", "DTSTART:20260131T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-1\r\n", "2026-12-31", 31, 31, false},
        {"day 31 clamped, a day given twice", "DTSTART:20260131T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,29,30,31;BYSETPOS=-1\r\n", "2026-12-31", 31, 31, false},
        {"a position past the month's candidates", "DTSTART:20260131T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,30,31;BYSETPOS=-9\r\n", "2026-01-31", 0, 31, true},
        {"day 30 clamped", "DTSTART:20270130T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=28,29,30;BYSETPOS=-1\r\n", "2027-01-30", 30, 30, false},
        {"count", "DTSTART:20261218T090000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n", "2026-12-18", 0, 18, true},
        {"until", "DTSTART:20261218T090000\r\nRRULE:FREQ=WEEKLY;UNTIL=20270301T000000\r\n", "2026-12-18", 0, 18, true},
        {"every three weeks", "DTSTART:20261218T090000\r\nRRULE:FREQ=WEEKLY;INTERVAL=3\r\n", "2026-12-18", 0, 18, true},
        {"by hour", "DTSTART:20261218T090000\r\nRRULE:FREQ=DAILY;BYHOUR=9,17\r\n", "2026-12-18", 0, 18, true},
        {"exdate skips the next one", "DTSTART:20261201T090000\r\nRRULE:FREQ=DAILY\r\nEXDATE:20261218T090000\r\n", "2026-12-19", 0, 19, true},
        {"ended series keeps its last occurrence", "DTSTART:20200106T090000\r\nRRULE:FREQ=WEEKLY;COUNT=3\r\n", "2020-01-20", 0, 20, true},
        {"ended by until", "DTSTART:20200106T090000\r\nRRULE:FREQ=DAILY;UNTIL=20200110T235959\r\n", "2020-01-10", 0, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ICalendarFile::ImportedEvent e = only(c.lines);
        // datum holds local midnight of the day; the time of day is kept in wann.
        EXPECT_EQ(e.appointment.datum.toIso(), QString::fromLatin1(c.datum) + "T00:00:00.000");
        EXPECT_EQ(e.appointment.repeats, c.repeats);
        EXPECT_EQ(e.appointment.origRepeats, c.origRepeats);
        EXPECT_EQ(e.simplified, c.simplified);
        // id stays empty, since the event has not been stored.
        EXPECT_FALSE(e.appointment.id);
    }
}

// 10 March 2027 falls before New York's change on 14 March, so its offset is still -5. In whatever
// zone the suite runs, the UTC form and both TZID forms must land on one local day and time: one
// TZID form carries a VTIMEZONE and the other relies on built-in zone data. Floating and all-day
// values are taken as local wall time without conversion.
TEST(ICalendarImport, TheSameInstantInUtcAndWithAZoneLandsOnTheSameLocalTime) {
    // 14:00 UTC = 09:00 in New York (EST) on 10 March 2027.
    const QByteArray newYork =
        "BEGIN:VTIMEZONE\r\nTZID:America/New_York\r\nBEGIN:STANDARD\r\nDTSTART:19701101T020000\r\n"
        "RRULE:FREQ=YEARLY;BYMONTH=11;BYDAY=1SU\r\nTZOFFSETFROM:-0400\r\nTZOFFSETTO:-0500\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:19700308T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=2SU\r\n"
        "TZOFFSETFROM:-0500\r\nTZOFFSETTO:-0400\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";
    const LocalDateTime instant = LocalDateTime::utc(2027, 3, 10, 14, 0).toLocal();
    struct Case {
        const char* name;
        QByteArray file;
        LocalDateTime expected;
    };
    const Case cases[] = {
        {"UTC", calendar(event("DTSTART:20270310T140000Z\r\n")), instant},
        {"TZID with VTIMEZONE", calendar(newYork + event("DTSTART;TZID=America/New_York:20270310T090000\r\n")), instant},
        {"TZID from the built-in zones", calendar(event("DTSTART;TZID=America/New_York:20270310T090000\r\n")), instant},
        {"floating is local", calendar(event("DTSTART:20270310T140000\r\n")), LocalDateTime::local(2027, 3, 10, 14, 0)},
        {"all-day at midnight", calendar(event("DTSTART;VALUE=DATE:20270310\r\n")), LocalDateTime::local(2027, 3, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<ICalendarFile::ImportedEvent> events = ICalendarFile::read(c.file, kNow);
        ASSERT_EQ(events.size(), 1);
        const Appointment& a = events[0].appointment;
        // The day is compared through its midnight ISO text and the time through wann, as the
        // appointment keeps them apart.
        EXPECT_EQ(a.datum.toIso(), LocalDateTime::local(c.expected.year(), c.expected.month(), c.expected.day()).toIso());
        EXPECT_EQ(a.wann, (TimeOfDay{c.expected.hour(), c.expected.minute()}));
    }
}

// 10 January 2027 is a Sunday. East of UTC, 23:30 UTC is already the 11th, so the monthly code 5
// survives only where the local day is still the 10th and drops to 0 elsewhere. The weekly rule
// keeps code 3 in every zone.
TEST(ICalendarImport, RulesTiedToTheDayOnlyCarryOverWhenTheLocalDayIsTheSame) {
    // 23:30 UTC is the next day east of UTC and the same day west of it.
    const ICalendarFile::ImportedEvent monthly = only("DTSTART:20270110T233000Z\r\nRRULE:FREQ=MONTHLY\r\n");
    const ICalendarFile::ImportedEvent weekly = only("DTSTART:20270110T233000Z\r\nRRULE:FREQ=WEEKLY\r\n");
    const LocalDateTime local = LocalDateTime::utc(2027, 1, 10, 23, 30).toLocal();
    EXPECT_EQ(monthly.appointment.repeats, local.day() == 10 ? 5 : 0);
    EXPECT_EQ(weekly.appointment.repeats, 3);
}

// early counts minutes before the start: -P1DT2H gives 1440 + 120 = 1560. A trigger after the
// start, an absolute trigger or one related to END still sets hasNotification, but with early 0.
TEST(ICalendarImport, AlarmsSetTheNotificationAndTheEarlyOffset) {
    struct Case {
        const char* name;
        QByteArray alarm;
        bool hasNotification;
        qint64 early;
    };
    const Case cases[] = {
        {"none", "", false, 0},
        {"relative", "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n", true, 15},
        {"relative in days", "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-P1DT2H\r\nEND:VALARM\r\n", true, 1560},
        {"after the start", "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:PT5M\r\nEND:VALARM\r\n", true, 0},
        {"absolute", "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20270104T080000Z\r\nEND:VALARM\r\n", true, 0},
        {"related to the end", "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;RELATED=END:-PT5M\r\nEND:VALARM\r\n", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ICalendarFile::ImportedEvent e = only("DTSTART:20270105T093000\r\nSUMMARY:x\r\n" + c.alarm);
        EXPECT_EQ(e.appointment.hasNotification, c.hasNotification);
        EXPECT_EQ(e.appointment.early, c.early);
    }
}

// A DESCRIPTION that begins with the summary is not prefixed again: "Dentist" with "Dentist\nbring
// card" gives the description alone. Otherwise SUMMARY and DESCRIPTION are joined by a newline,
// and escaped commas and newlines are decoded.
TEST(ICalendarImport, TextJoinsSummaryAndDescription) {
    EXPECT_EQ(only("DTSTART:20270105T093000\r\nSUMMARY:Dentist\r\n").appointment.text, "Dentist");
    EXPECT_EQ(only("DTSTART:20270105T093000\r\nSUMMARY:Dentist\r\nDESCRIPTION:Dentist\\nbring card\r\n").appointment.text,
              "Dentist\nbring card");
    EXPECT_EQ(only("DTSTART:20270105T093000\r\nSUMMARY:Meet\\, talk\r\nDESCRIPTION:Room 4\r\n").appointment.text,
              "Meet, talk\nRoom 4");
}

// Each row gives the event count, how many events are simplified, and the start of the first
// event's text. Every first event must also carry a UID. The x_location row expects the weekday
// rule to survive only where 13:00 UTC on Friday 18 December 2026 is still the 18th locally;
// elsewhere it counts one simplified event.
TEST(ICalendarImport, FilesFromOtherProgramsAndLibraries) {
    struct Case {
        const char* file;
        int events;
        int simplified;
        const char* firstText;
    };
    const Case cases[] = {
        {"timezoned.ics", 1, 0, "artsprint 2012\nsprinting at the artsprint"},
        {"multiple.ics", 3, 0, "Christmas Day"},
        {"recurrence.ics", 2, 2, "A recurring event with exdates"},
        {"encoding.ics", 1, 0, "Non-ASCII Test: ÄÖÜ äöü €\nicalendar should be able to handle non-ascii: €äüöÄÜÖ."},
        // Weekdays at 14:00 in Zurich (13:00 UTC): only a weekday rule where that is the same day.
        {"x_location.ics", 1, LocalDateTime::utc(2026, 12, 18, 13, 0).toLocal().day() == 18 ? 0 : 1, "Daily Sync"},
        {"america_new_york.ics", 1, 0, "an event with a custom tz name"},
        {"issue_53_parsing_failure.ics", 3, 0, "DevOps DC Meetup"},
        {"issue_112_missing_tzinfo_on_exdate.ics", 1, 1, "Market East Live!"},
        {"google_style.ics", 2, 0, "Stand-up\nDaily stand-up, ten minutes."},
        {"outlook_style.ics", 1, 1, "Quarterly review\nQuarterly review with the whole department.\n\nRoom 4.12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QList<ICalendarFile::ImportedEvent> events;
        ASSERT_NO_THROW(events = ICalendarFile::read(readData(QString::fromLatin1(c.file)), kNow));
        ASSERT_EQ(events.size(), c.events);
        int simplified = 0;
        for (const auto& e : events) simplified += e.simplified ? 1 : 0;
        EXPECT_EQ(simplified, c.simplified);
        // startsWith shows no values on failure, so the actual text is streamed out.
        EXPECT_TRUE(events[0].appointment.text.startsWith(QString::fromUtf8(c.firstText)))
            << events[0].appointment.text.toStdString();
        EXPECT_FALSE(events[0].uid.isEmpty());
    }

    // The stand-up: weekdays at 9:30 in Berlin, a reminder 10 minutes before.
    const QList<ICalendarFile::ImportedEvent> google = ICalendarFile::read(readData("google_style.ics"), kNow);
    // Converted to some test zones the time falls on the next day, so both the 17th and the 18th
    // are accepted.
    const LocalDateTime standUp = LocalDateTime::utc(2026, 12, 17, 8, 30).toLocal();  // Berlin is UTC+1 in December
    const bool sameDay = standUp.day() == 17 || standUp.day() == 18;
    EXPECT_TRUE(sameDay);
    EXPECT_EQ(google[0].appointment.wann, (TimeOfDay{standUp.hour(), standUp.minute()}));
    EXPECT_EQ(google[0].appointment.early, 10);
    EXPECT_TRUE(google[0].appointment.hasNotification);
    // The second event is all-day: its day is 12 April 2027 and wann is midnight.
    EXPECT_EQ(google[1].appointment.datum.toIso(), "2027-04-12T00:00:00.000");
    EXPECT_EQ(google[1].appointment.wann, (TimeOfDay{0, 0}));
}

TEST(ICalendarImport, MalformedFilesAreRejectedWithTheLine) {
    const QByteArray good = calendar(event("DTSTART:20270105T093000\r\nSUMMARY:x\r\n"));
    // hugeLine passes kMaxLineBytes by 10 bytes. tooBig inserts a pad line of kMaxFileBytes bytes
    // before END:VCALENDAR, so the whole file is over the limit whatever the rest weighs.
    QByteArray hugeLine = calendar(event("DTSTART:20270105T093000\r\nDESCRIPTION:" +
                                         QByteArray(ICalendarFile::kMaxLineBytes + 10, 'a') + "\r\n"));
    QByteArray tooBig = good;
    tooBig.insert(tooBig.indexOf("END:VCALENDAR"), "X-PAD:" + QByteArray(ICalendarFile::kMaxFileBytes, 'p') + "\r\n");
    struct Case {
        const char* name;
        QByteArray data;
        const char* expected;  // a part of the message
    };
    const Case cases[] = {
        {"empty", "", "line 1: no VCALENDAR"},
        {"truncated", good.left(good.indexOf("SUMMARY")), "line 7: the file ends inside VEVENT (begun at line 4)"},
        {"missing END:VCALENDAR", good.left(good.indexOf("END:VCALENDAR")), "ends inside VCALENDAR (begun at line 1)"},
        {"UTF-16", QByteArray("\xFF\xFE") + QByteArray("B\0E\0G\0", 6), "line 1: the text is not UTF-8"},
        {"Latin-1 in line 8", calendar(event("DTSTART:20270105T093000\r\nSUMMARY:caf\xE9\r\n")), "line 8: the text is not UTF-8"},
        {"overlong encoding", calendar(event("DTSTART:20270105T093000\r\nSUMMARY:a\xC0\xAF\r\n")), "line 8: the text is not UTF-8"},
        {"encoded surrogate", calendar(event("DTSTART:20270105T093000\r\nSUMMARY:a\xED\xA0\x80\r\n")), "line 8: the text is not UTF-8"},
        {"cut sequence at the end", calendar(event("DTSTART:20270105T093000\r\n")) + "X-A:\xE2\x82", "line 10: the text is not UTF-8"},
        {"NUL byte", calendar(event(QByteArray("DTSTART:20270105T093000\r\nSUMMARY:a\0b\r\n", 38))), "line 8: the line holds a NUL"},
        {"huge line", hugeLine, "line 8: content line longer than"},
        {"over 50 MB", tooBig, "larger than 50 MB"},
        {"no DTSTART", calendar(event("SUMMARY:x\r\n", "nostart")), "line 4: VEVENT (UID nostart) has no DTSTART"},
        {"bad DTSTART", calendar(event("DTSTART:tomorrow\r\n", "bad")), "line 4: VEVENT (UID bad): Can't parse as DATE-TIME"},
        {"empty DESCRIPTION is fine, a broken one is not",
         calendar(event("DTSTART:20270105T093000\r\nDESCRIPTION:\r\nDTEND:soon\r\n", "end")), "line 4: VEVENT (UID end): Can't parse"},
        {"not a calendar", "hello\r\n", "line 1: text outside any component"},
        {"END without BEGIN", "END:VCALENDAR\r\n", "line 1: END:VCALENDAR without BEGIN"},
        {"event outside a calendar", event("DTSTART:20270105T093000\r\n"), "line 1: VEVENT outside VCALENDAR"},
        {"property without value", calendar(event("DTSTART:20270105T093000\r\nSUMMARY=x\r\n", "eq")), "line 4: VEVENT (UID eq)"},
        {"real file with a broken line", readData("timezone_rdate.ics"), "VEVENT (UID 123)"},
        {"month 44 in an EXDATE",
         calendar(event("DTSTART:19960401T010000\r\nRRULE:FREQ=DAILY;COUNT=100\r\nEXDATE:19964404T010000Z\r\n", "ex")),
         "line 4: VEVENT (UID ex) has an EXDATE that is not a date"},
        {"month 13 in UNTIL", calendar(event("DTSTART:19960401T010000\r\nRRULE:FREQ=DAILY;UNTIL=19961301T000000\r\n", "u")),
         "line 4: VEVENT (UID u) has an RRULE whose UNTIL is not a date"},
        {"day 32 in DTSTART", calendar(event("DTSTART:19960132T010000\r\n", "d")), "line 4: VEVENT (UID d) has no valid DTSTART"},
        {"names with blanks nest as libical reads them",
         calendar("BEGIN :VEVENT\r\nUID:blank\r\nSUMMARY:x\r\nend ;x=y:VEVENT\r\n"), "line 4: VEVENT (UID blank) has no DTSTART"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(errorOf(c.data).find(c.expected), std::string::npos) << errorOf(c.data);
    }
    // The untouched file must pass, so each case above fails only by its own change.
    EXPECT_EQ(errorOf(good), "(accepted)");
}

// An instance sharing the series UID "s" is left out and marks the series simplified. The instance
// with UID "o" has no series in the file and is imported as an event of its own.
TEST(ICalendarImport, ChangedInstancesOfASeriesAreLeftOut) {
    const QByteArray file =
        calendar(event("DTSTART:20261201T090000\r\nRRULE:FREQ=WEEKLY\r\nSUMMARY:series\r\n", "s") +
                 event("RECURRENCE-ID:20261222T090000\r\nDTSTART:20261223T090000\r\nSUMMARY:moved\r\n", "s") +
                 event("RECURRENCE-ID:20261222T090000\r\nDTSTART:20261223T090000\r\nSUMMARY:orphan\r\n", "o"));
    const QList<ICalendarFile::ImportedEvent> events = ICalendarFile::read(file, kNow);
    ASSERT_EQ(events.size(), 2);
    EXPECT_EQ(events[0].appointment.text, "series");
    EXPECT_TRUE(events[0].simplified);
    EXPECT_EQ(events[1].appointment.text, "orphan");
}

// Nesting at kMaxNesting is refused while kMaxNesting - 1 passes, as the check after the loop
// shows. everyMinuteCalendar(5) stays within the step budget and is accepted. Rules that never
// occur and month days given twice are accepted as well.
TEST(ICalendarImport, HostileFilesAreRefusedWithTheLineOrImported) {
    struct Case {
        const char* name;
        QByteArray data;
        const char* expected;  // a part of the message, or "(accepted)"
    };
    const Case cases[] = {
        {"30,000 nested components", test::deeplyNestedCalendar(), "line 19: components nested deeper than 16 levels"},
        {"nesting one past the limit", test::deeplyNestedCalendar(ICalendarFile::kMaxNesting), "line 19: components nested deeper"},
        {"a zone that changes every second",
         test::everySecondZoneCalendar(),
         "line 6: STANDARD of VTIMEZONE (TZID Every/Second) repeats with RRULE:FREQ=SECONDLY"},
        // The budget is the file's: the event that runs over it is named, not the first one.
        {"200 events every minute", test::everyMinuteCalendar(),
         "line 284: VEVENT (UID minute-40): the file's repeat rules and time zones need more than 2000000 steps"},
        {"1000 events on 30 February", test::neverOccursCalendar(), "(accepted)"},
        {"20 events with a month day twice", test::repeatedDaysCalendar(), "(accepted)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = errorOf(c.data);
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    EXPECT_EQ(errorOf(test::deeplyNestedCalendar(ICalendarFile::kMaxNesting - 1)).find("nested"), std::string::npos);
    EXPECT_EQ(errorOf(test::everyMinuteCalendar(5)), "(accepted)");
}

// A rule that never occurs leaves each event at its start, 1 January 2020, with repeats 0 and
// simplified set. This matches the BYSETPOS=-9 row above.
TEST(ICalendarImport, RulesThatNeverOccurImportAtTheirStartSimplified) {
    const QList<ICalendarFile::ImportedEvent> events = ICalendarFile::read(test::neverOccursCalendar(3), kNow);
    ASSERT_EQ(events.size(), 3);
    for (const ICalendarFile::ImportedEvent& e : events) {
        EXPECT_EQ(e.appointment.datum.toIso(), "2020-01-01T00:00:00.000");
        EXPECT_EQ(e.appointment.repeats, 0);
        EXPECT_TRUE(e.simplified);
    }
}

TEST(ICalendarImport, YearlyZoneRulesAreKeptAndOthersRefused) {
    struct Case {
        const char* name;
        const char* rule;
        bool accepted;
    };
    const Case cases[] = {
        {"last Sunday of March", "FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU", true},
        {"Sunday between the 8th and the 14th", "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=8,9,10,11,12,13,14;BYDAY=SU", true},
        {"yearly until", "FREQ=YEARLY;BYMONTH=10;BYDAY=1SU;UNTIL=20061029T060000Z", true},
        {"monthly", "FREQ=MONTHLY;BYDAY=1SU", false},
        {"daily", "FREQ=DAILY", false},
        {"yearly every Sunday of the year", "FREQ=YEARLY;BYDAY=SU", false},
        {"yearly by the hour", "FREQ=YEARLY;BYMONTH=3;BYHOUR=1,2,3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = calendar(
            "BEGIN:VTIMEZONE\r\nTZID:Test/Zone\r\nBEGIN:DAYLIGHT\r\nDTSTART:19700329T020000\r\nRRULE:" +
            QByteArray(c.rule) +
            "\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\nBEGIN:STANDARD\r\n"
            "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nTZOFFSETFROM:+0200\r\n"
            "TZOFFSETTO:+0100\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
            event("DTSTART;TZID=Test/Zone:20270105T093000\r\n"));
        const std::string error = errorOf(file);
        if (c.accepted) {
            EXPECT_EQ(error, "(accepted)");
        } else {
            EXPECT_NE(error.find("line 6: DAYLIGHT of VTIMEZONE (TZID Test/Zone) repeats with RRULE:"), std::string::npos)
                << error;
        }
    }
}

// With no series in the file, each moved instance keeps its own uid: the series UID, then
// ";RECURRENCE-ID:" and its recurrence value. The three stay distinct although they share one UID.
TEST(ICalendarImport, MovedInstancesWithoutTheirSeriesStayApart) {
    const QList<ICalendarFile::ImportedEvent> events = ICalendarFile::read(test::orphanInstancesCalendar(), kNow);
    ASSERT_EQ(events.size(), 3);
    EXPECT_EQ(events[0].uid, "series;RECURRENCE-ID:20270105T090000");
    EXPECT_EQ(events[1].uid, "series;RECURRENCE-ID:20270112T090000");
    EXPECT_EQ(events[2].uid, "series;RECURRENCE-ID:20270119T090000");
    EXPECT_EQ(events[2].appointment.datum.toIso(), "2027-01-19T00:00:00.000");
}

// A control already cancelled before the call makes read throw ICalendarCancelled rather than
// return part of the events. An untouched control lets read finish and leaves a progress value
// above zero in permille.
TEST(ICalendarImport, ACancelledReadStopsWithoutEvents) {
    ICalendarFile::ReadControl control;
    control.cancelled = true;
    EXPECT_THROW(ICalendarFile::read(test::everyMinuteCalendar(2), kNow, &control), ICalendarCancelled);
    ICalendarFile::ReadControl untouched;
    EXPECT_EQ(ICalendarFile::read(test::everyMinuteCalendar(2), kNow, &untouched).size(), 2);
    EXPECT_GT(untouched.permille.load(), 0);
}

// Without a UID, the uid is taken from the content. The same bytes read twice give the same uid,
// while changing SUMMARY changes it.
TEST(ICalendarImport, EventsWithoutUidGetOneFromTheirContent) {
    const QByteArray lines = "BEGIN:VEVENT\r\nDTSTART:20270105T093000\r\nSUMMARY:x\r\nEND:VEVENT\r\n";
    const QString first = ICalendarFile::read(calendar(lines), kNow)[0].uid;
    EXPECT_EQ(ICalendarFile::read(calendar(lines), kNow)[0].uid, first);
    EXPECT_NE(ICalendarFile::read(calendar(QByteArray(lines).replace("SUMMARY:x", "SUMMARY:y")), kNow)[0].uid, first);
}

TEST(ICalendarExport, WritesZoneRulesNotesAndAlarms) {
    // early -1 means no reminder. origRepeats is the day of the month, wann is always at minute 5,
    // and the export uid is "u-" followed by the repeat code.
    auto item = [](LocalDateTime day, int hour, qint64 repeats, const char* text, qint64 early = -1) {
        Appointment a;
        a.id = 1;
        a.datum = day;
        a.wann = TimeOfDay{hour, 5};
        a.text = QString::fromUtf8(text);
        a.repeats = repeats;
        a.origRepeats = day.day();
        a.hasNotification = early >= 0;
        a.early = early < 0 ? 0 : early;
        return ICalendarFile::ExportItem{a, QStringLiteral("u-%1").arg(repeats)};
    };
    const QList<ICalendarFile::ExportItem> items = {
        item(LocalDateTime::local(2027, 1, 12), 9, 6, "second Tuesday\nwith notes; and, commas", 15),
        item(LocalDateTime::local(2027, 1, 31), 9, 5, "monthly on the 31st"),
        item(LocalDateTime::local(2027, 1, 29), 9, 6, "fifth Friday"),
    };
    // Code 6 on Tuesday 12 January 2027 is written as 2TU. On Friday 29 January, the last Friday
    // of that month, it is written as -1FR. SUMMARY holds the first line of the text and
    // DESCRIPTION all of it, escaped. Only the first item has a reminder, hence one VALARM.
    const QString text = QString::fromUtf8(ICalendarFile::write(items, QStringLiteral("Europe/Berlin"), kNow));
    EXPECT_TRUE(text.contains("BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("DTSTART;TZID=Europe/Berlin:20270112T090500\r\n"));
    EXPECT_TRUE(text.contains("RRULE:FREQ=MONTHLY;BYDAY=2TU\r\n"));
    EXPECT_TRUE(text.contains("SUMMARY:second Tuesday\r\n"));
    EXPECT_TRUE(text.contains("DESCRIPTION:second Tuesday\\nwith notes\\; and\\, commas\r\n"));
    EXPECT_TRUE(text.contains("TRIGGER:-PT15M\r\n"));
    EXPECT_EQ(text.count("BEGIN:VALARM"), 1);
    EXPECT_TRUE(text.contains("RRULE:FREQ=MONTHLY;BYDAY=-1FR\r\n"));
    EXPECT_EQ(text.count("X-DAYVANE-NOTE:"), 2);
    EXPECT_TRUE(text.startsWith("BEGIN:VCALENDAR\r\n"));
    EXPECT_TRUE(text.endsWith("END:VCALENDAR\r\n"));

    // A zone libical does not know: floating times and a note; UTC: times in UTC.
    const QString unknown = QString::fromUtf8(ICalendarFile::write(items, QStringLiteral("Mars/Olympus"), kNow));
    EXPECT_FALSE(unknown.contains("TZID"));
    EXPECT_TRUE(unknown.contains("DTSTART:20270112T090500\r\n"));
    const QString utc = QString::fromUtf8(ICalendarFile::write(items, QStringLiteral("UTC"), kNow));
    EXPECT_FALSE(utc.contains("VTIMEZONE"));
    const LocalDateTime at = LocalDateTime::local(2027, 1, 12, 9, 5).toUtc();
    EXPECT_TRUE(utc.contains(QStringLiteral("DTSTART:%1%2%3T%4%5%6Z")
                                 .arg(at.year())
                                 .arg(at.month(), 2, 10, QLatin1Char('0'))
                                 .arg(at.day(), 2, 10, QLatin1Char('0'))
                                 .arg(at.hour(), 2, 10, QLatin1Char('0'))
                                 .arg(at.minute(), 2, 10, QLatin1Char('0'))
                                 .arg(0, 2, 10, QLatin1Char('0'))))
        << utc.toStdString();
}

}  // namespace

}  // namespace dayvane
