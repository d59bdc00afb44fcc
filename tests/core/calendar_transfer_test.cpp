// Calendar files against a real store: a round trip through a file keeps every repeat code and
// early offset, a second import adds nothing, and a file that is not a calendar changes nothing.
#include "calendar_transfer.h"
#include "clock.h"
#include "database_helper.h"
#include "fresh_store.h"
#include "hostile_calendars.h"
#include "icalendar_file.h"
#include "store_test_util.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <QTimer>

#include <gtest/gtest.h>

namespace dayvane {

namespace {

using test::awaitTask;

// A fixed "now" for FakeClock, so imports, exports and reschedules do not depend on the real time.
const LocalDateTime kNow = LocalDateTime::local(2026, 12, 17, 10, 0);

// Looked up on each call rather than kept, because the round-trip test switches to a second
// FreshStore between export and import.
std::shared_ptr<AppDatabase> db() { return test::storeDatabase(); }

// The rows without their ids, so that two files can be compared.
QList<Row> rowsWithoutIds() {
    // Ids are dropped because the target store gives its own ids. The other columns keep their
    // order, since they are appended in entry order.
    QList<Row> rows;
    for (const Row& row : test::allAppointmentRows()) {
        Row copy;
        for (const Row::Entry& entry : row.entries()) {
            if (entry.first != QLatin1String("id")) copy.append(entry.first, entry.second);
        }
        rows << copy;
    }
    return rows;
}

// What a reader of the file outside the program sees: the schema, the user version, the rows.
struct FileState {
    // `schema` holds the stored CREATE text for the name "appointments", read through its own
    // read-only connection to the file. The rows, by contrast, come through the store.
    std::string schema;
    int userVersion = 0;
    QList<Row> rows;
    bool operator==(const FileState&) const = default;
};

FileState fileState(const QString& path) {
    SQLite::Database file(path.toStdString(), SQLite::OPEN_READONLY);
    FileState state;
    // `group_concat` joins every sqlite_master entry with that name, so a second object of the
    // same name would change the text.
    SQLite::Statement schema(file, "SELECT group_concat(sql, ';') FROM sqlite_master WHERE name = 'appointments'");
    schema.executeStep();
    state.schema = schema.getColumn(0).getString();
    state.userVersion = file.execAndGet("PRAGMA user_version").getInt();
    state.rows = test::allAppointmentRows();
    return state;
}

// The appointment as the editor saves it: notification on, with the given early offset.
Appointment editorAppointment(LocalDateTime day, int hour, int minute, const QString& text, qint64 repeats,
                              qint64 early) {
    Appointment a = test::appointmentAt(day, hour, minute, text, repeats);
    a.hasNotification = true;
    a.early = early;
    return a;
}

// Thirteen appointments cover repeat codes 0 to 8 and 29 to 31, early offsets from 0 to 1440, and
// a text with a newline, a semicolon and commas, all of which iCalendar text must escape. They are
// exported from one store and imported into a fresh one. The rows, minus ids and in insertion
// order, must then read identically, with nothing counted as simplified.
TEST(CalendarTransfer, RoundTripKeepsEveryRepeatCodeAndEarlyOffset) {
    FakeClock clock(kNow);
    ScopedClock scoped(&clock);
    QList<Appointment> originals = {
        editorAppointment(LocalDateTime::local(2027, 1, 5), 9, 5, "once", 0, 0),
        editorAppointment(LocalDateTime::local(2027, 1, 6), 7, 30, "daily", 1, 5),
        editorAppointment(LocalDateTime::local(2027, 1, 7), 8, 0, "weekdays", 2, 10),
        editorAppointment(LocalDateTime::local(2027, 1, 8), 18, 45, "weekly", 3, 15),
        editorAppointment(LocalDateTime::local(2027, 1, 9), 12, 0, "every two weeks", 4, 30),
        editorAppointment(LocalDateTime::local(2027, 1, 31), 23, 59, "monthly on the 31st", 5, 60),
        editorAppointment(LocalDateTime::local(2027, 1, 12), 0, 0, "second Tuesday", 6, 120),
        editorAppointment(LocalDateTime::local(2027, 1, 29), 6, 15, "fifth Friday", 6, 1440),
        editorAppointment(LocalDateTime::local(2028, 2, 29), 10, 0, "leap day yearly", 7, 2),
        editorAppointment(LocalDateTime::local(2027, 2, 28), 17, 0, "last day of the month", 8, 45),
        editorAppointment(LocalDateTime::local(2027, 1, 31), 9, 0, "clamped to the month\nsecond line; with, marks", 31, 3),
        editorAppointment(LocalDateTime::local(2027, 1, 30), 9, 0, "clamped to day 30", 30, 0),
        editorAppointment(LocalDateTime::local(2027, 1, 29), 9, 0, "clamped to day 29", 29, 7),
    };
    // One appointment with notification off, so the flag is carried both ways.
    originals[0].hasNotification = false;

    test::FreshStore source;
    for (const Appointment& a : originals) awaitTask(DatabaseHelper::instance().insertAppointment(a));
    // Taken before exporting, because creating the target store below switches `db()` and
    // `rowsWithoutIds` to the new file.
    const QList<Row> before = rowsWithoutIds();
    const CalendarTransfer::ExportResult exported = awaitTask(CalendarTransfer::exportCalendar(db()));
    EXPECT_EQ(exported.exported, originals.size());

    test::FreshStore target;
    const CalendarTransfer::ImportResult imported = awaitTask(CalendarTransfer::importCalendar(db(), exported.calendar));
    EXPECT_EQ(imported.added.size(), originals.size());
    EXPECT_EQ(imported.simplified, 0);
    const QList<Row> after = rowsWithoutIds();
    ASSERT_EQ(after.size(), before.size());
    // Rows are compared pairwise as text, and SCOPED_TRACE names the appointment that differs.
    for (qsizetype i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(originals[i].text.toStdString());
        EXPECT_EQ(after[i].toText(), before[i].toText());
    }
}

// Three events: a single one, a daily rule with COUNT=2, and one with no UID. The first import
// adds all three and counts one as simplified. The second import adds nothing and counts all
// three, the UID-less one included, as already there, so the match does not rest on UID alone.
TEST(CalendarTransfer, ImportingTwiceAddsNothingTheSecondTime) {
    FakeClock clock(kNow);
    ScopedClock scoped(&clock);
    test::FreshStore fresh;
    const QByteArray file =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
        "BEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270105T093000\r\nSUMMARY:a\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:b\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270106T093000\r\nRRULE:FREQ=DAILY;COUNT=2\r\n"
        "SUMMARY:b\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270107T093000\r\nSUMMARY:no uid\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    const CalendarTransfer::ImportResult first = awaitTask(CalendarTransfer::importCalendar(db(), file));
    EXPECT_EQ(first.added.size(), 3);
    EXPECT_EQ(CalendarTransfer::importSummary(first), "Imported 3 appointments, 1 simplified");
    // Each added appointment comes back carrying the id the store gave it.
    for (const Appointment& a : first.added) EXPECT_TRUE(a.id);

    const CalendarTransfer::ImportResult second = awaitTask(CalendarTransfer::importCalendar(db(), file));
    EXPECT_EQ(second.added.size(), 0);
    EXPECT_EQ(second.alreadyPresent, 3);
    EXPECT_EQ(CalendarTransfer::importSummary(second), "Imported 0 appointments, 0 simplified, 3 already there");
    EXPECT_EQ(test::allAppointmentRows().size(), 3);

    // The file's own export, read back into the same file, is already there too, even after
    // an appointment was rescheduled and so has a new id.
    Appointment moved = first.added[0];
    // The appointment is made daily and then rescheduled, which per the comment above gives it a
    // new id. Its own export must still be recognised as three appointments already present.
    moved.repeats = 1;
    awaitTask(DatabaseHelper::instance().updateAppointment(moved));
    awaitTask(DatabaseHelper::instance().tryReschedule(moved));
    const QByteArray own = awaitTask(CalendarTransfer::exportCalendar(db())).calendar;
    const CalendarTransfer::ImportResult third = awaitTask(CalendarTransfer::importCalendar(db(), own));
    EXPECT_EQ(third.added.size(), 0);
    EXPECT_EQ(third.alreadyPresent, 3);
    EXPECT_EQ(test::allAppointmentRows().size(), 3);
}

// Each case breaks a two-event file after a valid first event. Every case must throw
// `ICalendarError` and leave schema, user version and rows exactly as they were, so the good first
// event is not stored on its own.
TEST(CalendarTransfer, AFileThatIsNotACalendarChangesNothing) {
    FakeClock clock(kNow);
    ScopedClock scoped(&clock);
    test::FreshStore fresh;
    awaitTask(DatabaseHelper::instance().insertAppointment(test::appointmentAt(kNow, 9, 0, "kept", 3)));
    const QByteArray good =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\n"
        "BEGIN:VEVENT\r\nUID:a\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270105T093000\r\nSUMMARY:a\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:b\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270106T093000\r\nSUMMARY:b\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    // The first event is fine; the file is broken after it.
    struct Case {
        const char* name;
        QByteArray data;
    };
    // "truncated" cuts just before the second SUMMARY, and "huge line" makes a line twice
    // `ICalendarFile::kMaxLineBytes` long.
    const Case cases[] = {
        {"truncated", good.left(good.lastIndexOf("SUMMARY:b"))},
        {"missing END:VCALENDAR", good.left(good.indexOf("END:VCALENDAR"))},
        {"wrong encoding", QByteArray(good).replace("SUMMARY:b", "SUMMARY:\xE9t\xE9")},
        {"huge line", QByteArray(good).replace("SUMMARY:b", "SUMMARY:" + QByteArray(2 * ICalendarFile::kMaxLineBytes, 'x'))},
        {"second event without DTSTART", QByteArray(good).replace("DTSTART:20270106T093000\r\n", "")},
    };
    // The state is taken once before the loop, so anything left behind by an earlier case would
    // also show as a difference.
    const FileState before = fileState(fresh.databasePath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(awaitTask(CalendarTransfer::importCalendar(db(), c.data)), ICalendarError);
        EXPECT_EQ(fileState(fresh.databasePath()), before);
    }
    // And a good file adds to the same table, leaving its definition and the version alone.
    awaitTask(CalendarTransfer::importCalendar(db(), good));
    const FileState after = fileState(fresh.databasePath());
    EXPECT_EQ(after.schema, before.schema);
    // Matching `kCreateTableStatement` (less its final newline) shows that group_concat found
    // exactly the one table statement.
    EXPECT_EQ(after.schema + "\n", DatabaseHelper::kCreateTableStatement);
    EXPECT_EQ(after.userVersion, 1);
    // The one "kept" appointment plus the good file's two events.
    EXPECT_EQ(after.rows.size(), 3);
}

// The three refused files come from the hostile_calendars helpers, and each must throw
// `ICalendarError` without touching the file. awaitTask is given a longer limit of 60000 because
// working out such rules can take a while. Three moved instances of a series the file lacks become
// three separate appointments, and a second import finds all three already there.
TEST(CalendarTransfer, HostileFilesAreRefusedWithoutChangesOrImportedApart) {
    FakeClock clock(kNow);
    ScopedClock scoped(&clock);
    test::FreshStore fresh;
    awaitTask(DatabaseHelper::instance().insertAppointment(test::appointmentAt(kNow, 9, 0, "kept", 3)));
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case refused[] = {
        {"30,000 nested components", test::deeplyNestedCalendar()},
        {"a zone that changes every second", test::everySecondZoneCalendar()},
        {"200 events every minute", test::everyMinuteCalendar()},
    };
    const FileState before = fileState(fresh.databasePath());
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(awaitTask(CalendarTransfer::importCalendar(db(), c.data), 60000), ICalendarError);
        EXPECT_EQ(fileState(fresh.databasePath()), before);
    }
    // Three moved instances of a series the file does not hold are three appointments.
    const CalendarTransfer::ImportResult orphans =
        awaitTask(CalendarTransfer::importCalendar(db(), test::orphanInstancesCalendar()));
    EXPECT_EQ(orphans.added.size(), 3);
    EXPECT_EQ(orphans.alreadyPresent, 0);
    EXPECT_EQ(awaitTask(CalendarTransfer::importCalendar(db(), test::orphanInstancesCalendar())).alreadyPresent, 3);
}

// `ImportControl` is shared between caller and import. If `cancelled` is already set before the
// start, the import throws `ICalendarCancelled` and writes nothing.
TEST(CalendarTransfer, ACancelledImportChangesNothing) {
    FakeClock clock(kNow);
    ScopedClock scoped(&clock);
    test::FreshStore fresh;
    awaitTask(DatabaseHelper::instance().insertAppointment(test::appointmentAt(kNow, 9, 0, "kept", 3)));
    const FileState before = fileState(fresh.databasePath());

    auto cancelled = std::make_shared<CalendarTransfer::ImportControl>();
    cancelled->cancelled = true;
    EXPECT_THROW(awaitTask(CalendarTransfer::importCalendar(db(), test::orphanInstancesCalendar(), cancelled)),
                 ICalendarCancelled);
    EXPECT_EQ(fileState(fresh.databasePath()), before);

    // Cancelled while the rules are worked out, from the thread that waits.
    auto midway = std::make_shared<CalendarTransfer::ImportControl>();
    // The timer runs on this thread, so its 1-tick checks happen while awaitTask waits. It cancels
    // as soon as `permille` shows progress above 0, that is, once rule work has begun, and the
    // file must still be unchanged afterwards.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (midway->permille.load() > 0) midway->cancelled = true;
    });
    poll.start(1);
    EXPECT_THROW(awaitTask(CalendarTransfer::importCalendar(db(), test::everyMinuteCalendar(30), midway), 60000),
                 ICalendarCancelled);
    EXPECT_EQ(fileState(fresh.databasePath()), before);
}

// While an import of 15 repeating events is running, a store query is awaited and answers (empty,
// since nothing is stored yet). `permille` still below 1000 shows that the answer came before the
// import finished. The import then completes with all 15 added and `permille` at exactly 1000.
TEST(CalendarTransfer, TheStoreAnswersWhileAFileIsWorkedOut) {
    FakeClock clock(kNow);
    ScopedClock scoped(&clock);
    test::FreshStore fresh;
    // Some seconds of repeat rules, within the file's budget.
    auto control = std::make_shared<CalendarTransfer::ImportControl>();
    QCoro::Task<CalendarTransfer::ImportResult> running =
        CalendarTransfer::importCalendar(db(), test::everyMinuteCalendar(15), control);
    EXPECT_TRUE(awaitTask(DatabaseHelper::instance().getUpcomingAppointments(kNow)).isEmpty());
    EXPECT_LT(control->permille.load(), 1000) << "the store answered only once the file was read";
    EXPECT_EQ(awaitTask(std::move(running), 60000).added.size(), 15);
    EXPECT_EQ(control->permille.load(), 1000);
}

TEST(CalendarTransfer, UnreadableRowsAreLeftOutOfTheExportAndCounted) {
    FakeClock clock(kNow);
    ScopedClock scoped(&clock);
    test::FreshStore fresh;
    awaitTask(DatabaseHelper::instance().insertAppointment(test::appointmentAt(kNow, 9, 0, "good")));
    // The row is written straight through the `AppDatabase`, so its "wann" of "nine", which
    // `fromMap` rejects for lacking a colon, reaches the table. It gets id 2, as the second row of
    // a fresh store.
    Row broken = test::appointmentAt(kNow, 9, 0, "broken").toMap();
    broken.set(QStringLiteral("wann"), QStringLiteral("nine"));
    test::awaitFuture(db()->insert(QStringLiteral("appointments"), broken));
    const CalendarTransfer::ExportResult result = awaitTask(CalendarTransfer::exportCalendar(db()));
    EXPECT_EQ(result.exported, 1);
    EXPECT_EQ(result.unreadableIds, QList<qint64>{2});
    // Export leaves the bad row out but names its id, the summary uses the singular for a count of
    // 1, and only one VEVENT is written.
    EXPECT_EQ(CalendarTransfer::exportSummary(result), "Exported 1 appointment, 1 unreadable row left out");
    EXPECT_EQ(result.calendar.count("BEGIN:VEVENT"), 1);
}

}  // namespace

}  // namespace dayvane
