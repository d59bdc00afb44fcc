// Appointment <-> row conversion: what reads, what is written back, and what fails.
#include "appointment.h"

#include <gtest/gtest.h>

namespace dayvane {

namespace {

Row fullRow() {
    return Row{
        {"id", qint64(7)},         {"datum", QString("2026-05-02T00:00:00.000")},
        {"wann", QString("9:5")},  {"text", QString("Dentist")},
        {"hasNotification", qint64(1)}, {"bell", qint64(0)},
        {"repeats", qint64(3)},    {"origRepeats", qint64(2)},
        {"minutes", qint64(0)},    {"dayOfWeek", qint64(0)},
        {"dayOfMonth", qint64(0)}, {"week", qint64(0)},
        {"month", qint64(0)},      {"done", qint64(0)},
        {"music", qint64(1)},      {"early", qint64(15)},
        {"uri", std::monostate{}},
    };
}

// The row is taken by value, so every case gets its own copy of `fullRow` that differs from it in
// the one column `set` overwrites.
Row withValue(Row row, const char* key, SqlValue value) {
    row.set(QString::fromLatin1(key), std::move(value));
    return row;
}

// Three checks of the same output: the key order, `Row` equality with `fullRow` (so reading and
// writing back changes nothing, not even the unpadded "9:5"), and the text form, where strings
// print without quotes and the null "uri" prints as null.
TEST(Appointment, ToMapWritesSeventeenColumnsInOrder) {
    Appointment a = Appointment::fromMap(fullRow());
    Row map = a.toMap();
    QStringList keys;
    for (const auto& entry : map.entries()) keys << entry.first;
    EXPECT_EQ(keys.join(","), "id,datum,wann,text,hasNotification,bell,repeats,origRepeats,minutes,"
                              "dayOfWeek,dayOfMonth,week,month,done,music,early,uri");
    EXPECT_EQ(map, fullRow());
    EXPECT_EQ(map.toText(),
              "{id: 7, datum: 2026-05-02T00:00:00.000, wann: 9:5, text: Dentist, hasNotification: 1, "
              "bell: 0, repeats: 3, origRepeats: 2, minutes: 0, dayOfWeek: 0, dayOfMonth: 0, week: 0, "
              "month: 0, done: 0, music: 1, early: 15, uri: null}");
}

// `fromMap` finds columns by name, not by position: the reversed row is built by appending entries
// from last to first, and both rows must read as equal appointments.
TEST(Appointment, FromMapFindsColumnsInAnyOrder) {
    const Row full = fullRow();
    const QList<Row::Entry>& entries = full.entries();
    Row reversed;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) reversed.append(entries[i].first, entries[i].second);
    EXPECT_EQ(Appointment::fromMap(reversed), Appointment::fromMap(full));
    EXPECT_EQ(Appointment::fromMap(reversed).text, "Dentist");
}

// A default `Appointment` has no id, yet `toMap` still writes the "id" key with a null value
// rather than leaving it out. "uri" is null in the same way.
TEST(Appointment, NewRecordIsWrittenWithExplicitNullId) {
    Appointment a;
    a.datum = LocalDateTime::local(2026, 5, 2);
    Row map = a.toMap();
    ASSERT_TRUE(map.contains("id"));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*map.find("id")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(*map.find("uri")));
}

// When `valid` is false, `fromMap` must throw `AppointmentFormatError`, and `check` is nullptr and
// is never called.
struct ReadCase {
    const char* name;
    Row row;
    bool valid;
    std::function<void(const Appointment&)> check;
};

// "wann" is read leniently. It is split at the colon and each side read as a number: "7:05" gives
// 7 and 5, non-numbers give 0, signs and blanks are accepted, parts after the second are ignored,
// and a minute of -3 is kept. "hasNotification" is true only for 1. Everything else is strict: a
// "wann" without a colon or stored as a number fails, as do a "datum" that is not ISO text, and
// any column that holds the wrong SQLite type.
TEST(Appointment, FromMapReadsLenientlyWhereAllowedAndFailsOtherwise) {
    const ReadCase cases[] = {
        {"7:05 reads as 07:05 and writes back as 7:5", withValue(fullRow(), "wann", QString("7:05")), true,
         [](const Appointment& a) {
             // The extra parentheses keep the braced initializer's comma from splitting the macro
             // arguments.
             EXPECT_EQ(a.wann, (TimeOfDay{7, 5}));
             EXPECT_EQ(sqlValueText(*a.toMap().find("wann")), "7:5");
         }},
        {"non-numbers around a colon read as 00:00", withValue(fullRow(), "wann", QString("ab:cd")), true,
         [](const Appointment& a) { EXPECT_EQ(a.wann, (TimeOfDay{0, 0})); }},
        {"signs, blanks and extra parts", withValue(fullRow(), "wann", QString(" +14 : -3 :99")), true,
         [](const Appointment& a) { EXPECT_EQ(a.wann, (TimeOfDay{14, -3})); }},
        {"hasNotification 2 is false", withValue(fullRow(), "hasNotification", qint64(2)), true,
         [](const Appointment& a) { EXPECT_FALSE(a.hasNotification); }},
        {"hasNotification null is false", withValue(fullRow(), "hasNotification", std::monostate{}), true,
         [](const Appointment& a) { EXPECT_FALSE(a.hasNotification); }},
        {"every optional column null",
         Row{{"id", std::monostate{}}, {"datum", QString("2026-05-02")}, {"wann", QString("0:0")},
             {"text", std::monostate{}}, {"hasNotification", std::monostate{}}, {"bell", std::monostate{}},
             {"repeats", std::monostate{}}, {"origRepeats", std::monostate{}}, {"minutes", std::monostate{}},
             {"dayOfWeek", std::monostate{}}, {"dayOfMonth", std::monostate{}}, {"week", std::monostate{}},
             {"month", std::monostate{}}, {"done", std::monostate{}}, {"music", std::monostate{}},
             {"early", std::monostate{}}, {"uri", std::monostate{}}},
         true,
         [](const Appointment& a) {
             // Every null column must read as the same default a fresh `Appointment` has, so only
             // "datum" needs setting here.
             Appointment expected;
             expected.datum = LocalDateTime::local(2026, 5, 2);
             EXPECT_EQ(a, expected);
         }},
        {"date-only datum is local midnight", withValue(fullRow(), "datum", QString("2026-05-02")), true,
         [](const Appointment& a) { EXPECT_EQ(a.datum, LocalDateTime::local(2026, 5, 2)); }},
        {"datum with Z is UTC", withValue(fullRow(), "datum", QString("2026-05-02T00:00:00.000Z")), true,
         [](const Appointment& a) { EXPECT_TRUE(a.datum.isUtc()); }},
        {"wann without colon fails", withValue(fullRow(), "wann", QString("7")), false, nullptr},
        {"wann stored as a number fails", withValue(fullRow(), "wann", qint64(7)), false, nullptr},
        {"datum not ISO fails", withValue(fullRow(), "datum", QString("02/05/2026")), false, nullptr},
        {"datum not text fails", withValue(fullRow(), "datum", qint64(20260502)), false, nullptr},
        {"datum null fails", withValue(fullRow(), "datum", std::monostate{}), false, nullptr},
        {"id as text fails", withValue(fullRow(), "id", QString("7")), false, nullptr},
        {"integer column holding a real fails", withValue(fullRow(), "repeats", 1.5), false, nullptr},
        {"integer column holding text fails", withValue(fullRow(), "early", QString("15")), false, nullptr},
        {"text column holding a number fails", withValue(fullRow(), "text", qint64(1)), false, nullptr},
        {"uri holding a blob fails", withValue(fullRow(), "uri", QByteArray("x")), false, nullptr},
    };
    // SCOPED_TRACE puts the case name into any failure inside the loop. The `continue` skips
    // `check`, which is nullptr for the failing cases.
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.valid) {
            EXPECT_THROW(Appointment::fromMap(c.row), AppointmentFormatError);
            continue;
        }
        Appointment a = Appointment::fromMap(c.row);
        c.check(a);
    }
}

// `appointmentTime` keeps only the date of "datum" and drops its 13:14:15.016. It then puts the
// time of day from "wann" on it, giving 9:30 on the same day.
TEST(Appointment, AppointmentTimeIsTheDatumsDateAtWann) {
    Appointment a;
    a.datum = LocalDateTime::local(2026, 5, 2, 13, 14, 15, 16);
    a.wann = {9, 30};
    EXPECT_EQ(a.appointmentTime(), LocalDateTime::local(2026, 5, 2, 9, 30));
}

}  // namespace

}  // namespace dayvane
