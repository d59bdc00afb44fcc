// tryReschedule against a real store: what it changes in the record, what it stores, and that a
// failure between the delete and the insert keeps the old row.
#include "database_helper.h"
#include "fresh_store.h"
#include "store_test_util.h"
#include "capture_stdout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using test::appointmentAt;
using test::awaitTask;

DatabaseHelper& store() { return DatabaseHelper::instance(); }

Appointment stored(Appointment a) {
    a.id = awaitTask(store().insertAppointment(a));
    return a;
}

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
    EXPECT_EQ(awaitTask(store().tryReschedule(a)), nullptr);
    EXPECT_EQ(a, before);
    EXPECT_EQ(storedIds(), QList<qint64>{*a.id});
}

TEST(Reschedule, MovesTheRecordInPlaceAndReplacesItsRow) {
    test::FreshStore fresh;
    Appointment a = appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "daily", 1);
    a.done = 1;
    a.early = 10;
    a = stored(a);
    const qint64 oldId = *a.id;

    Appointment* result = awaitTask(store().tryReschedule(a));
    EXPECT_EQ(result, &a);
    EXPECT_EQ(a.datum.toIso(), "2026-05-02T00:00:00.000");
    EXPECT_EQ(a.done, 0);
    ASSERT_TRUE(a.id);
    EXPECT_GT(*a.id, oldId);
    EXPECT_EQ(storedIds(), QList<qint64>{*a.id});
    QList<Appointment> found = awaitTask(store().getUpcomingAppointments(LocalDateTime::local(2026, 5, 1)));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], a);
}

TEST(Reschedule, CodeWithoutRuleKeepsTheDateButGetsANewRow) {
    test::FreshStore fresh;
    Appointment a = appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "code 12", 12);
    a.done = 1;
    a = stored(a);
    const qint64 oldId = *a.id;
    ASSERT_EQ(awaitTask(store().tryReschedule(a)), &a);
    EXPECT_EQ(a.datum, LocalDateTime::local(2026, 5, 1));
    EXPECT_EQ(a.done, 0);
    EXPECT_GT(*a.id, oldId);
    EXPECT_EQ(storedIds(), QList<qint64>{*a.id});
}

TEST(Reschedule, RecordWithoutIdIsInserted) {
    test::FreshStore fresh;
    Appointment a = appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "unsaved", 3);
    ASSERT_EQ(awaitTask(store().tryReschedule(a)), &a);
    EXPECT_EQ(a.datum.toIso(), "2026-05-08T00:00:00.000");
    EXPECT_EQ(storedIds(), QList<qint64>{*a.id});
}

TEST(Reschedule, FailureBetweenDeleteAndInsertKeepsTheOldRow) {
    test::FreshStore fresh;
    Appointment a = stored(appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "weekly", 3));
    const qint64 oldId = *a.id;
    const Row oldRow = test::allAppointmentRows().first();
    bool deleted = false;
    store().setRescheduleFaultForTesting([&] {
        deleted = true;
        throw std::runtime_error("disk unplugged");
    });

    EXPECT_THROW(awaitTask(store().tryReschedule(a)), std::runtime_error);
    EXPECT_TRUE(deleted);
    QList<Row> rows = test::allAppointmentRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], oldRow);

    // The store is usable afterwards, and the next attempt goes through.
    store().setRescheduleFaultForTesting({});
    a.id = oldId;
    a.datum = LocalDateTime::local(2026, 5, 1);
    ASSERT_EQ(awaitTask(store().tryReschedule(a)), &a);
    EXPECT_EQ(storedIds(), QList<qint64>{*a.id});
    EXPECT_EQ(a.datum.toIso(), "2026-05-08T00:00:00.000");
}

TEST(Reschedule, InsertLinesAreTheSameAsForAnInsert) {
    test::FreshStore fresh;
    Appointment a = stored(appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, "daily", 1));
    test::StdoutCapture capture;
    awaitTask(store().tryReschedule(a));
    QStringList lines = capture.lines();
    capture.restore();
    ASSERT_EQ(lines.size(), 5) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[0].startsWith("[DEBUG DB] insertAppointment - map before insert: {id: null, "
                                    "datum: 2026-05-02T00:00:00.000, wann: 9:0, text: daily, "));
    EXPECT_EQ(lines[1], "[DEBUG DB] insertAppointment - datum value being saved: '2026-05-02T00:00:00.000'");
    EXPECT_EQ(lines[2], "[DEBUG DB] Inserted appointment to DB with id " + QString::number(*a.id) + ": daily");
    EXPECT_TRUE(lines[3].startsWith("[DEBUG DB] Read back inserted row: {id: " + QString::number(*a.id) + ", "));
    EXPECT_TRUE(lines[4].startsWith("[DEBUG DB] Parsed datum from DB: 2026-05-02T00:00:00.000, isUtc: false, offset: "));
}

}  // namespace
