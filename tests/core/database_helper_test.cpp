// The appointment store against a real SQLite file below a temporary working directory: the
// window query, insert/update/delete with their diagnostic lines, the first open, and the
// unreadable-row skip. Runs under several time zones.
#include "capture_stdout.h"
#include "database_helper.h"
#include "desktop_database_factory.h"
#include "fresh_store.h"
#include "store_test_util.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>

namespace dayvane {

namespace {

using test::appointmentAt;
using test::awaitTask;

// Every test goes through this one process-wide instance. test::FreshStore gives each test its own
// working directory and empties the instance's database slot.
DatabaseHelper& store() { return DatabaseHelper::instance(); }

// Blocks until the insert task finishes and returns the new row id. An error raised inside the
// task comes out of this call, and the explicit-id case below relies on that.
qint64 insert(const Appointment& a) { return awaitTask(store().insertAppointment(a)); }

// "a|b|c": the texts in order, as a string gtest can print.
std::string texts(const QList<Appointment>& list) {
    QStringList result;
    for (const Appointment& a : list) result << a.text;
    return result.join("|").toStdString();
}

// Returns empty when TZ is unset, in which case no zone-specific case below matches and that test
// is skipped.
QString currentZone() {
    const char* tz = std::getenv("TZ");
    return tz ? QString::fromLatin1(tz) : QString();
}

TEST(DatabaseHelper, FirstUseCreatesFolderFileTableAndSchemaVersion) {
    test::FreshStore fresh;
    // FreshStore gives a path but no file yet. The first storeDatabase call creates the folder,
    // the file and the table.
    ASSERT_FALSE(QFile::exists(fresh.databasePath()));
    std::shared_ptr<AppDatabase> db = test::storeDatabase();
    EXPECT_EQ(db->path(), fresh.databasePath());
    EXPECT_TRUE(QFile::exists(fresh.databasePath()));

    QList<Row> version = test::awaitFuture(db->rawQuery(QStringLiteral("PRAGMA user_version")));
    ASSERT_EQ(version.size(), 1);
    EXPECT_EQ(sqlValueText(version[0].entries()[0].second), "1");

    QList<Row> table = test::awaitFuture(db->rawQuery(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?"), {QStringLiteral("appointments")}));
    ASSERT_EQ(table.size(), 1);
    // SQLite keeps the CREATE text without the trailing newline that the constant ends with, so
    // one is appended before comparing.
    EXPECT_EQ(sqlValueText(*table[0].find("sql")) + "\n", QString::fromLatin1(DatabaseHelper::kCreateTableStatement));

    // The folder was fixed at first use: a later change of working directory does not move it.
    const QString before = databaseFactory().databasesPath();
    // Moving to another directory shows that databasesPath is not recomputed from the current
    // directory on each call. The next step moves back to the fresh directory.
    ASSERT_TRUE(QDir::setCurrent(QDir::tempPath()));
    EXPECT_EQ(databaseFactory().databasesPath(), before);
    ASSERT_TRUE(QDir::setCurrent(fresh.workingDirectory()));
}

TEST(DatabaseHelper, ExistingFileIsOpenedAgainWithItsRows) {
    test::FreshStore fresh;
    const qint64 id = insert(appointmentAt(LocalDateTime::local(2026, 6, 1), 9, 0, "kept"));
    // A new process: new binding, empty slot, same working directory.
    installDesktopDatabaseFactory();
    // With a new factory installed and the slot emptied, the next access opens the file again from
    // disk, so the row only counts if it was really written.
    store().close();
    QList<Row> rows = test::allAppointmentRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(sqlValueText(*rows[0].find("id")), QString::number(id));
}

TEST(DatabaseHelper, AnotherWorkingDirectoryHasItsOwnDatabase) {
    QString firstPath;
    {
        test::FreshStore first;
        insert(appointmentAt(LocalDateTime::local(2026, 6, 1), 9, 0, "first directory"));
        firstPath = first.databasePath();
    }
    // The first FreshStore was destroyed at the end of its block. This one lands in a different
    // directory, so its database starts empty.
    test::FreshStore second;
    EXPECT_TRUE(test::allAppointmentRows().isEmpty());
    EXPECT_EQ(test::storeDatabase()->path(), second.databasePath());
    EXPECT_NE(second.databasePath(), firstPath);
}

TEST(DatabaseHelper, WindowIncludesStartDayAndExcludesMidnightOfTheEndDay) {
    test::FreshStore fresh;
    // June and July have no daylight-saving change in any of the test zones.
    insert(appointmentAt(LocalDateTime::local(2026, 5, 31), 23, 59, "day before"));
    insert(appointmentAt(LocalDateTime::local(2026, 6, 1), 0, 0, "start day"));
    insert(appointmentAt(LocalDateTime::local(2026, 7, 12), 23, 0, "last day"));
    insert(appointmentAt(LocalDateTime::local(2026, 7, 13), 0, 0, "end day"));

    // The clock part of the start date does not matter: the window starts at local midnight.
    QList<Appointment> found =
        awaitTask(store().getUpcomingAppointments(LocalDateTime::local(2026, 6, 1, 15, 30), 100, 6));
    EXPECT_EQ(texts(found), "start day|last day");
}

TEST(DatabaseHelper, WindowEndIsElapsedTimeAcrossDaylightSavingChanges) {
    struct Case {
        const char* zone;
        const char* name;
        LocalDateTime (*start)();
        const char* end;  // start + 6 weeks of elapsed time, as local clock reading
    };
    // The window end is start plus 6 × 604800 seconds, not plus 42 calendar days. Berlin from
    // 2026-03-20 00:00 loses an hour at the spring change, so the elapsed end reads 01:00 on
    // 05-01. After a fall-back change the end reads 23:00 the evening before.
    const Case cases[] = {
        {"Europe/Berlin", "spring forward: end at 01:00", [] { return LocalDateTime::local(2026, 3, 20); },
         "2026-05-01T01:00:00.000"},
        {"Europe/Berlin", "fall back: end at 23:00 the day before", [] { return LocalDateTime::local(2026, 10, 20); },
         "2026-11-30T23:00:00.000"},
        {"America/New_York", "spring forward", [] { return LocalDateTime::local(2026, 3, 1); }, "2026-04-12T01:00:00.000"},
        {"America/New_York", "fall back", [] { return LocalDateTime::local(2026, 10, 25); }, "2026-12-05T23:00:00.000"},
        {"Australia/Lord_Howe", "half-hour fall back", [] { return LocalDateTime::local(2026, 3, 30); },
         "2026-05-10T23:30:00.000"},
        {"Australia/Lord_Howe", "half-hour spring forward", [] { return LocalDateTime::local(2026, 10, 1); },
         "2026-11-12T00:30:00.000"},
        {"America/Santiago", "fall back at midnight", [] { return LocalDateTime::local(2026, 3, 30); },
         "2026-05-10T23:00:00.000"},
        {"America/Santiago", "spring forward at midnight", [] { return LocalDateTime::local(2026, 9, 1); },
         "2026-10-13T01:00:00.000"},
        {"UTC", "no change", [] { return LocalDateTime::local(2026, 3, 20); }, "2026-05-01T00:00:00.000"},
    };
    // Only cases whose zone equals TZ apply, and ran records whether any did.
    bool ran = false;
    for (const Case& c : cases) {
        if (currentZone() != QLatin1String(c.zone)) continue;
        SCOPED_TRACE(c.name);
        ran = true;
        test::FreshStore fresh;
        // The expected end is parsed as a local clock reading in the current zone.
        const LocalDateTime end = *LocalDateTime::parseIso(QString::fromLatin1(c.end));
        const LocalDateTime endDay = end.startOfDay();
        // The row's datum is midnight of the end day, and its wann plays no part in the window
        // test.
        insert(appointmentAt(endDay, 8, 0, "end day midnight"));
        // Two days of seconds followed by startOfDay lands on a day strictly after the end day,
        // even if an hour shifts in between, so this row is always outside the window.
        insert(appointmentAt(endDay.addSeconds(86400 * 2).startOfDay(), 8, 0, "after"));

        test::StdoutCapture capture;
        QList<Appointment> found = awaitTask(store().getUpcomingAppointments(c.start(), 100, 6));
        QStringList lines = capture.lines();
        // The first captured line logs the startDate parameter, and the second holds the computed
        // bounds.
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[1], "[DEBUG DB] getUpcomingAppointments - query start: " + c.start().toIso() +
                                ", end: " + QString::fromLatin1(c.end));
        // Midnight of the end day lies inside the window exactly when the end fell after it.
        const bool included = end > endDay;
        // In UTC the end is exactly 00:00 on 05-01, so the row is out and nothing is found.
        // Berlin's spring case ends at 01:00, so the row is in.
        EXPECT_EQ(texts(found), included ? "end day midnight" : "");
    }
    // A zone without any case reports a skip rather than a pass.
    if (!ran) GTEST_SKIP() << "no case for this zone";
}

// Rows are ordered by day, then by wann read as hour and minute numbers. Compared as text, "10:00"
// would sort before "9:30".
TEST(DatabaseHelper, SameDayOrderedByTimeOfDayAsNumbersThenLimitApplied) {
    test::FreshStore fresh;
    const LocalDateTime day = LocalDateTime::local(2026, 6, 10);
    insert(appointmentAt(day, 14, 5, "14:05"));
    insert(appointmentAt(day.addSeconds(86400), 8, 0, "next day"));
    insert(appointmentAt(day, 10, 0, "10:00"));
    insert(appointmentAt(day, 9, 30, "9:30"));
    insert(appointmentAt(day.addSeconds(-86400), 23, 0, "day before"));

    EXPECT_EQ(texts(awaitTask(store().getUpcomingAppointments(day.addSeconds(-86400)))),
              "day before|9:30|10:00|14:05|next day");
    // The earliest rows in that order, not the first ones inserted.
    EXPECT_EQ(texts(awaitTask(store().getUpcomingAppointments(day.addSeconds(-86400), 3))),
              "day before|9:30|10:00");
    // A limit of 0 returns no rows rather than meaning no limit.
    EXPECT_TRUE(awaitTask(store().getUpcomingAppointments(day, 0)).isEmpty());
}

TEST(DatabaseHelper, RoundTripThroughTheStoreKeepsEveryField) {
    test::FreshStore fresh;
    // Non-ASCII text containing commas and a colon, and a negative early value, must survive the
    // store unchanged. The whole record, including its new id, is compared.
    Appointment a = appointmentAt(LocalDateTime::local(2026, 6, 10), 7, 5, "Zahnarzt, 2. Stock: ñ");
    a.hasNotification = true;
    a.music = true;
    a.repeats = 6;
    a.origRepeats = 10;
    a.minutes = 1;
    a.dayOfWeek = 2;
    a.dayOfMonth = 3;
    a.week = 4;
    a.month = 5;
    a.done = 1;
    a.early = -15;
    a.uri = QStringLiteral("file:///x");
    a.id = insert(a);
    QList<Appointment> found = awaitTask(store().getUpcomingAppointments(a.datum));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0], a);
}

TEST(DatabaseHelper, InsertAndUpdateWriteTheirLinesAndReadTheRowBack) {
    test::FreshStore fresh;
    const LocalDateTime day = LocalDateTime::local(2026, 6, 10);
    const QString offset = day.zoneOffsetText();
    Appointment a = appointmentAt(day, 9, 5, "Dentist");
    a.origRepeats = 10;
    a.early = 15;
    (void)test::storeDatabase();

    // The database is already opened before capturing starts, so the capture holds only the
    // insert's own lines.
    test::StdoutCapture capture;
    a.id = insert(a);
    // wann prints as hour:minute without zero padding, here 9:5, and an unset uri prints as null.
    const QString row = "{id: " + QString::number(*a.id) +
                        ", datum: 2026-06-10T00:00:00.000, wann: 9:5, text: Dentist, hasNotification: 0, bell: 0, "
                        "repeats: 0, origRepeats: 10, minutes: 0, dayOfWeek: 0, dayOfMonth: 0, week: 0, month: 0, "
                        "done: 0, music: 0, early: 15, uri: null}";
    QString mapBefore = row;
    // Before the insert the map has no id yet; the read-back row carries the assigned one.
    mapBefore.replace("{id: " + QString::number(*a.id), "{id: null");
    EXPECT_EQ(capture.lines(),
              (QStringList{
                  "[DEBUG DB] insertAppointment - map before insert: " + mapBefore,
                  "[DEBUG DB] insertAppointment - datum value being saved: '2026-06-10T00:00:00.000'",
                  "[DEBUG DB] Inserted appointment to DB with id " + QString::number(*a.id) + ": Dentist",
                  "[DEBUG DB] Read back inserted row: " + row,
                  "[DEBUG DB] Parsed datum from DB: 2026-06-10T00:00:00.000, isUtc: false, offset: " + offset,
              }));

    a.text = "Dentist moved";
    // Update returns the number of rows affected, and 1 means the row with a.id was found.
    EXPECT_EQ(awaitTask(store().updateAppointment(a)), 1);
    QString updated = row;
    updated.replace("text: Dentist", "text: Dentist moved");
    // Each lines() call here yields only what was printed since the previous call, because every
    // expectation lists the lines of a single operation.
    EXPECT_EQ(capture.lines(),
              (QStringList{
                  "[DEBUG DB] updateAppointment - id=" + QString::number(*a.id) + ", map: " + updated,
                  "[DEBUG DB] updateAppointment - datum value being saved: '2026-06-10T00:00:00.000'",
                  "[DEBUG DB] updateAppointment - result: 1 rows affected",
                  "[DEBUG DB] Read back updated row: " + updated,
                  "[DEBUG DB] Parsed datum from DB after update: 2026-06-10T00:00:00.000, isUtc: false, offset: " +
                      offset,
              }));

    // The query start falls back to midnight of the start day whatever its clock time (here
    // 12:00). The end is that midnight plus 6 × 604800 seconds.
    QList<Appointment> found = awaitTask(store().getUpcomingAppointments(LocalDateTime::local(2026, 6, 10, 12, 0)));
    EXPECT_EQ(capture.lines(),
              (QStringList{
                  "[DEBUG DB] getUpcomingAppointments - startDate param: 2026-06-10T12:00:00.000",
                  "[DEBUG DB] getUpcomingAppointments - query start: 2026-06-10T00:00:00.000, end: " +
                      day.addSeconds(6 * 604800).toIso(),
                  "[DEBUG DB] getUpcomingAppointments - found 1 appointments",
                  "[DEBUG DB]   - id=" + QString::number(*a.id) + ", datum='2026-06-10T00:00:00.000', text='Dentist moved'",
              }));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].text, "Dentist moved");
}

TEST(DatabaseHelper, UpdateOfMissingIdChangesNothingAndReadsNothingBack) {
    test::FreshStore fresh;
    Appointment a = appointmentAt(LocalDateTime::local(2026, 6, 10), 9, 0, "gone");
    a.id = insert(a);
    EXPECT_EQ(awaitTask(store().deleteAppointment(*a.id)), 1);

    test::StdoutCapture capture;
    // No row has this id any more, so 0 rows change. Only three lines are printed, so no read-back
    // follows.
    EXPECT_EQ(awaitTask(store().updateAppointment(a)), 0);
    QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], "[DEBUG DB] updateAppointment - result: 0 rows affected");
    EXPECT_TRUE(test::allAppointmentRows().isEmpty());

    Appointment unsaved = appointmentAt(LocalDateTime::local(2026, 6, 10), 9, 0, "never stored");
    // A record without an id is still passed through and reported as id=null, and it changes
    // nothing.
    EXPECT_EQ(awaitTask(store().updateAppointment(unsaved)), 0);
    EXPECT_TRUE(capture.lines()[0].startsWith("[DEBUG DB] updateAppointment - id=null, map: {id: null, "));
}

TEST(DatabaseHelper, IdsOfDeletedRowsAreNeverReused) {
    test::FreshStore fresh;
    const LocalDateTime day = LocalDateTime::local(2026, 6, 10);
    const qint64 first = insert(appointmentAt(day, 9, 0, "first"));
    const qint64 second = insert(appointmentAt(day, 10, 0, "second"));
    EXPECT_EQ(awaitTask(store().deleteAppointment(second)), 1);
    // A second delete of the same id finds no row and reports 0.
    EXPECT_EQ(awaitTask(store().deleteAppointment(second)), 0);
    const qint64 third = insert(appointmentAt(day, 11, 0, "third"));
    EXPECT_GT(second, first);
    // third is greater than second even though second was deleted, so a freed id is not handed out
    // again.
    EXPECT_GT(third, second);

    // A record that carries an id is stored under it; a second insert of it is a constraint error.
    Appointment explicitId = appointmentAt(day, 12, 0, "explicit");
    explicitId.id = first;
    // Reusing an existing id fails on the key and surfaces as std::runtime_error from the awaited
    // insert.
    EXPECT_THROW(insert(explicitId), std::runtime_error);
}

TEST(DatabaseHelper, ConcurrentFirstUsesShareOneDatabase) {
    test::FreshStore fresh;
    QCoro::Task<std::shared_ptr<AppDatabase>> one = store().database();
    QCoro::Task<std::shared_ptr<AppDatabase>> two = store().database();
    // Both opens and the insert are started before any of them is awaited, and all three must end
    // up on one shared database.
    QCoro::Task<qint64> insertBeforeOpen =
        store().insertAppointment(appointmentAt(LocalDateTime::local(2026, 6, 10), 9, 0, "early"));
    std::shared_ptr<AppDatabase> a = awaitTask(std::move(one));
    std::shared_ptr<AppDatabase> b = awaitTask(std::move(two));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_GT(awaitTask(std::move(insertBeforeOpen)), 0);
    // The slot keeps that same object for later calls.
    EXPECT_EQ(test::storeDatabase().get(), a.get());
}

// A test's last store call can still be opening the database when the next test empties the
// store's slot and installs its own factory (test::FreshStore): that open must not come back as
// the next test's database.
TEST(DatabaseHelper, AnOpenRunningWhenTheStoreIsClosedDoesNotFillTheSlot) {
    test::FreshStore fresh;
    QCoro::Task<std::shared_ptr<AppDatabase>> pending = store().database();
    // The open is still pending when close empties the slot and another factory is installed.
    store().close();
    ScopedDatabaseFactory another(std::make_shared<DesktopDatabaseFactory>());
    // The pending open still completes with a database of its own. That one must not be placed in
    // the slot, so the next call yields a different object.
    const std::shared_ptr<AppDatabase> earlier = awaitTask(std::move(pending));
    ASSERT_NE(earlier, nullptr);
    EXPECT_NE(awaitTask(store().database()).get(), earlier.get());
}

TEST(DatabaseHelper, UnopenablePathRaisesAtTheAwaitAndTheNextCallTriesAgain) {
    test::FreshStore fresh;
    // A file where the databases folder should begin makes the folder impossible to create.
    QFile blocker(fresh.workingDirectory() + "/.dayvane");
    // The empty file takes the name the databases folder needs, so the folder cannot be created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The failure surfaces when the task is awaited, both for a query and for database() itself.
    EXPECT_THROW(awaitTask(store().getUpcomingAppointments(LocalDateTime::local(2026, 6, 10))), std::exception);
    EXPECT_THROW(awaitTask(store().database()), std::exception);

    // With the blocker gone, the next call opens the database normally, so a failed open is not
    // remembered.
    ASSERT_TRUE(QFile::remove(blocker.fileName()));
    EXPECT_TRUE(awaitTask(store().getUpcomingAppointments(LocalDateTime::local(2026, 6, 10))).isEmpty());
    EXPECT_TRUE(QFile::exists(fresh.databasePath()));
}

TEST(DatabaseHelper, UnreadableRowIsSkippedAndLoggedAndStaysInTheFile) {
    test::FreshStore fresh;
    const LocalDateTime day = LocalDateTime::local(2026, 6, 10);
    insert(appointmentAt(day, 9, 0, "good morning"));
    std::shared_ptr<AppDatabase> db = test::storeDatabase();
    Row noColon = appointmentAt(day, 10, 0, "no colon").toMap();
    noColon.set("wann", QStringLiteral("7"));
    // Rows written through db->insert bypass the Appointment type, so a wann without ':' and a
    // blob in text both reach the file.
    const qint64 badWann = test::awaitFuture(db->insert("appointments", noColon));
    Row blobText = appointmentAt(day, 11, 0, "").toMap();
    blobText.set("text", QByteArray("\x01\x02", 2));
    const qint64 badText = test::awaitFuture(db->insert("appointments", blobText));
    insert(appointmentAt(day, 12, 0, "good noon"));

    test::StdoutCapture capture;
    QList<Appointment> found = awaitTask(store().getUpcomingAppointments(day));
    QStringList lines = capture.lines();
    // stdout is restored before the expectations, so their failure messages are printed rather
    // than captured.
    capture.restore();
    // The two good rows still come back in time order. Each bad row is left out and logged with
    // its id and the faulty column.
    EXPECT_EQ(texts(found), "good morning|good noon");
    EXPECT_TRUE(lines.contains("[DEBUG DB] getUpcomingAppointments - skipped unreadable row id=" +
                               QString::number(badWann) + ": column wann: no ':' in '7'"))
        << lines.join("\n").toStdString();
    EXPECT_TRUE(lines.contains("[DEBUG DB] getUpcomingAppointments - skipped unreadable row id=" +
                               QString::number(badText) + ": column text: expected text, found a blob"))
        << lines.join("\n").toStdString();

    // Skipping does not delete anything: all four rows remain. The second row is exactly what was
    // written, plus its assigned id.
    QList<Row> rows = test::allAppointmentRows();
    ASSERT_EQ(rows.size(), 4);
    Row expected = noColon;
    expected.set("id", badWann);
    EXPECT_EQ(rows[1], expected);
}

}  // namespace

}  // namespace dayvane
