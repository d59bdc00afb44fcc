// Calendar files made to hurt the reader, generated small in the test: deep nesting, a time zone
// that changes every second, repeat rules that walk for a long time or never meet, and changed
// instances without their series. Each one must be refused with a line or imported, promptly.
#pragma once

#include <QByteArray>

namespace dayvane {

namespace test {

inline QByteArray hostileCalendar(const QByteArray& body) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//hostile//EN\r\n" + body + "END:VCALENDAR\r\n";
}

inline QByteArray hostileEvent(const QByteArray& uid, const QByteArray& lines) {
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + lines + "SUMMARY:" + uid +
           "\r\nEND:VEVENT\r\n";
}

// `depth` components inside one another, from line 4 on (about 20 bytes a level).
inline QByteArray deeplyNestedCalendar(int depth = 30000) {
    QByteArray body;
    for (int i = 0; i < depth; ++i) body += "BEGIN:VEVENT\r\n";
    for (int i = 0; i < depth; ++i) body += "END:VEVENT\r\n";
    return hostileCalendar(body);
}

// A zone whose observance, at line 6, changes every second since 1970, and an event in it.
inline QByteArray everySecondZoneCalendar() {
    return hostileCalendar(
        "BEGIN:VTIMEZONE\r\nTZID:Every/Second\r\n"
        "BEGIN:STANDARD\r\nDTSTART:19700101T000000\r\nRRULE:FREQ=SECONDLY\r\n"
        "TZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n" +
        hostileEvent("in-zone", "DTSTART;TZID=Every/Second:20270105T093000\r\n"));
}

// `count` events that each repeat every minute since 2020 with a COUNT, so that finding where
// each one stands needs the longest walk.
inline QByteArray everyMinuteCalendar(int count = 200) {
    QByteArray body;
    for (int i = 0; i < count; ++i)
        body += hostileEvent("minute-" + QByteArray::number(i),
                             "DTSTART:20200101T000000Z\r\nRRULE:FREQ=MINUTELY;COUNT=100000000\r\n");
    return hostileCalendar(body);
}

// `count` events on 30 February, which never comes.
inline QByteArray neverOccursCalendar(int count = 1000) {
    QByteArray body;
    for (int i = 0; i < count; ++i)
        body += hostileEvent("never-" + QByteArray::number(i),
                             "DTSTART:20200101T090000\r\nRRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30\r\n");
    return hostileCalendar(body);
}

// `count` events whose month days repeat a value, with BYSETPOS (seconds each in libical).
inline QByteArray repeatedDaysCalendar(int count = 20) {
    QByteArray body;
    for (int i = 0; i < count; ++i)
        body += hostileEvent("repeated-" + QByteArray::number(i),
                             "DTSTART:20260131T090000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=29,29,30,31;BYSETPOS=-1\r\n");
    return hostileCalendar(body);
}

// Three moved instances of one series that is not in the file.
inline QByteArray orphanInstancesCalendar() {
    QByteArray body;
    for (const char* day : {"20270105", "20270112", "20270119"})
        body += hostileEvent("series", QByteArray("RECURRENCE-ID:") + day + "T090000\r\nDTSTART:" + day + "T100000\r\n");
    return hostileCalendar(body);
}

}  // namespace test

}  // namespace dayvane
