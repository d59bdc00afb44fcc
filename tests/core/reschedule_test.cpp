// tryReschedule against a real store: the moved record it returns, what it stores, and that a
// failure between the delete and the insert keeps the old row and leaves the caller's record alone.
#include "database_helper.h"
#include "fresh_store.h"
#include "store_test_util.h"
#include "capture_stdout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dayvane {

namespace {

using test::appointmentAt;
using test::awaitTask;

// Exercises DatabaseHelper::tryReschedule on a fresh SQLite store in each test. A repeating record
// comes back moved to its next date, with done reset and a new, larger id, and it replaces the old
// row; a non-repeating one gives no value and changes nothing. A fault hook set through
// setRescheduleFaultForTesting throws during the move; the old row and the caller's record must
// then be intact, and a second attempt must succeed. The last test pins the debug lines a
// reschedule prints, which are an insert's lines.
DatabaseHelper& store() { return DatabaseHelper::instance(); }

Appointment stored(Appointment a) {
    a.id = awaitTask(store().insertAppointment(a));
    return a;
}

// Reads the id column of every stored row, so tests can check exactly which rows remain.
QList<qint64> storedIds() {
    QList<qint64> ids;
    for (const Row& row : test::allAppointmentRows()) ids << std::get<qint64>(*row.find("id"));
    return ids;
}

TEST(Reschedule, NoRepeatReturnsNoneAndStoresNothing) {
    test::FreshStore fresh;
    Appointment a = stored(appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "once"));
    a.done = 1;
    const Appointment before = a;
    EXPECT_FALSE(awaitTask(store().tryReschedule(a)).has_value());
    // Done was set to 1 before the call, yet the record and its single row are unchanged.
    EXPECT_EQ(a, before);
    EXPECT_EQ(storedIds(), QList<qint64>{*a.id});
}

TEST(Reschedule, ReturnsTheMovedRecordAndReplacesItsRow) {
    test::FreshStore fresh;
    Appointment a = appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "daily", 1);
    a.done = 1;
    a.early = 10;
    a = stored(a);
    const Appointment before = a;

    const std::optional<Appointment> moved = awaitTask(store().tryReschedule(a));
    EXPECT_EQ(a, before);  // the caller's record is its own
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->datum.toIso(), "2026-05-02T00:00:00.000");
    EXPECT_EQ(moved->done, 0);
    ASSERT_TRUE(moved->id);
    // The move deletes and inserts rather than updating in place, so the new id is larger than the
    // old one and the old id is gone.
    EXPECT_GT(*moved->id, *before.id);
    Appointment expected = before;
    expected.datum = moved->datum;
    expected.done = 0;
    expected.id = moved->id;
    EXPECT_EQ(*moved, expected);  // every other field as it was
    EXPECT_EQ(storedIds(), QList<qint64>{*moved->id});
    QList<Appointment> found = awaitTask(store().getUpcomingAppointments(LocalDateTime::local(2026, 5, 1)));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], *moved);
}

TEST(Reschedule, CodeWithoutRuleKeepsTheDateButGetsANewRow) {
    test::FreshStore fresh;
    // Code 12 has no rule: the date stays 1 May, but the row is still replaced by a new one with
    // done cleared.
    Appointment a = appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "code 12", 12);
    a.done = 1;
    a = stored(a);
    const std::optional<Appointment> moved = awaitTask(store().tryReschedule(a));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->datum, LocalDateTime::local(2026, 5, 1));
    EXPECT_EQ(moved->done, 0);
    EXPECT_GT(*moved->id, *a.id);
    EXPECT_EQ(storedIds(), QList<qint64>{*moved->id});
}

TEST(Reschedule, RecordWithoutIdIsInserted) {
    test::FreshStore fresh;
    Appointment a = appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "unsaved", 3);
    const std::optional<Appointment> moved = awaitTask(store().tryReschedule(a));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->datum.toIso(), "2026-05-08T00:00:00.000");
    EXPECT_EQ(storedIds(), QList<qint64>{*moved->id});
    // The caller's unsaved record still has no id afterwards; only the returned record carries the
    // new one.
    EXPECT_FALSE(a.id);
}

TEST(Reschedule, FailureBetweenDeleteAndInsertKeepsTheOldRowAndTheCallersRecord) {
    test::FreshStore fresh;
    Appointment a = stored(appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "weekly", 3));
    const Appointment before = a;
    const Row oldRow = test::allAppointmentRows().first();
    bool deleted = false;
    // The hook throws after the delete; deleted records that the hook ran, so the assertions below
    // see a failure that happened after the delete.
    store().setRescheduleFaultForTesting([&] {
        deleted = true;
        throw std::runtime_error("disk unplugged");
    });

    EXPECT_THROW(awaitTask(store().tryReschedule(a)), std::runtime_error);
    EXPECT_TRUE(deleted);
    QList<Row> rows = test::allAppointmentRows();
    ASSERT_EQ(rows.size(), 1);
    // The row is back with every column as before, so the delete did not outlast the failed
    // insert.
    EXPECT_EQ(rows[0], oldRow);
    EXPECT_EQ(a, before);  // still the stored row's record: same id, date and done

    // The store is usable afterwards, and the next attempt with the same record goes through.
    store().setRescheduleFaultForTesting({});
    const std::optional<Appointment> moved = awaitTask(store().tryReschedule(a));
    ASSERT_TRUE(moved);
    EXPECT_EQ(storedIds(), QList<qint64>{*moved->id});
    EXPECT_EQ(moved->datum.toIso(), "2026-05-08T00:00:00.000");
}

TEST(Reschedule, InsertLinesAreTheSameAsForAnInsert) {
    test::FreshStore fresh;
    Appointment a = stored(appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "daily", 1));
    test::StdoutCapture capture;
    a = *awaitTask(store().tryReschedule(a));
    QStringList lines = capture.lines();
    // Ends the capture before the assertions run.
    capture.restore();
    // On a mismatch, all captured lines are printed joined, so the unexpected ones can be seen.
    ASSERT_EQ(lines.size(), 5) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[0].startsWith("[DEBUG DB] insertAppointment - map before insert: {id: null, "
                                    "datum: 2026-05-02T00:00:00.000, wann: 9:0, text: daily, "));
    EXPECT_EQ(lines[1], "[DEBUG DB] insertAppointment - datum value being saved: '2026-05-02T00:00:00.000'");
    EXPECT_EQ(lines[2], "[DEBUG DB] Inserted appointment to DB with id " + QString::number(*a.id) + ": daily");
    EXPECT_TRUE(lines[3].startsWith("[DEBUG DB] Read back inserted row: {id: " + QString::number(*a.id) + ", "));
    EXPECT_TRUE(lines[4].startsWith("[DEBUG DB] Parsed datum from DB: 2026-05-02T00:00:00.000, isUtc: false, offset: "));
}

}  // namespace

}  // namespace dayvane
