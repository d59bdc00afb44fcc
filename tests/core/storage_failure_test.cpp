// What the user is told when the calendar file cannot be used: real SQLite files in the states a
// user's file can be in (not a database, broken pages, its folder blocked, locked by another
// connection, on a full disk), each met by the store, and the rename that keeps a damaged file.
#include "storage_failure.h"

#include "await.h"
#include "damaged_database.h"
#include "database_helper.h"
#include "capture_stdout.h"
#include "file_contents.h"
#include "fresh_store.h"
#include "small_disk.h"
#include "store_test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <SQLiteCpp/Database.h>

#include <functional>
#include <memory>

namespace dayvane {

namespace {

using test::readAll;
using test::writeAll;

// A calendar file with enough rows to fill several pages, written without the store.
void writeCalendar(const QString& path) {
    // Makes any missing parent folders so the calendar can be written into a fresh store.
    QDir().mkpath(QFileInfo(path).absolutePath());
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(DatabaseHelper::kCreateTableStatement);
    db.exec("PRAGMA user_version = 1");
    for (int i = 0; i < 200; ++i)
        db.exec("INSERT INTO appointments (datum, wann, text) VALUES ('2026-05-04T09:00:00.000', '9:0', "
                "'a text long enough to need more than one page of rows')");
}

// Runs the call and classifies any exception it throws; returns nullopt when the call succeeds.
std::optional<StorageFailure> failureOf(std::function<void()> call) {
    try {
        call();
    } catch (...) {
        return classifyStorageFailure(std::current_exception());
    }
    return std::nullopt;
}

// Each case puts the file in one state, then the store's first read must fail. The test checks the
// problem kind, a sentence with the expected words, a non-empty detail, and that fileIsDamaged
// holds only for NotADatabase and Damaged. The file's bytes must also be left exactly as they
// were.
TEST(StorageFailure, EachStateOfTheFileIsToldInItsOwnWordsAndLeftAsItWas) {
    struct Case {
        const char* name;
        // Prepares the file; may return something that must live while the store is used.
        std::function<std::shared_ptr<void>(const test::FreshStore&)> prepare;
        StorageProblem problem;
        const char* words;
    };
    const Case cases[] = {
        {"a text file instead of the database",
         [](const test::FreshStore& store) {
             // 640 bytes of calendar text and no SQLite header.
             writeAll(store.databasePath(), QByteArray("BEGIN:VCALENDAR\n").repeated(40));
             return nullptr;
         },
         StorageProblem::NotADatabase, "is damaged or is not a Dayvane calendar"},
        {"broken pages in the appointments table",
         [](const test::FreshStore& store) {
             writeCalendar(store.databasePath());
             QFile file(store.databasePath());
             file.open(QIODevice::ReadWrite);
             file.seek(4096);  // page 2: the table's root
             // Fills the whole page with one repeated byte, so the table's root can no longer be
             // read.
             file.write(QByteArray(4096, '\x5a'));
             return nullptr;
         },
         StorageProblem::Damaged, "The calendar file is damaged."},
        {"a file where the databases folder should be",
         [](const test::FreshStore& store) {
             // A plain file at .dayvane/storage means the databases folder below it cannot be
             // made.
             writeAll(store.workingDirectory() + QStringLiteral("/.dayvane/storage"), "not a folder");
             return nullptr;
         },
         StorageProblem::FolderNotCreatable, "folder for the calendar file cannot be made"},
        {"a folder where the file should be",
         [](const test::FreshStore& store) {
             // mkpath makes a directory at the database file's own path.
             QDir().mkpath(store.databasePath());
             return nullptr;
         },
         StorageProblem::CannotOpen, "cannot be opened"},
        {"another program writing, holding its lock",
         [](const test::FreshStore& store) -> std::shared_ptr<void> {
             writeCalendar(store.databasePath());
             // The writer keeps its exclusive transaction open, and it is returned so keep holds
             // the lock through the store call; it is released when the row ends.
             auto writer = std::make_shared<SQLite::Database>(store.databasePath().toStdString(), SQLite::OPEN_READWRITE);
             writer->exec("BEGIN EXCLUSIVE");
             writer->exec("UPDATE appointments SET text = 'changing'");
             return writer;
         },
         StorageProblem::Busy, "Another program is using the calendar file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FreshStore store;
        const std::shared_ptr<void> keep = c.prepare(store);
        const QByteArray before = readAll(store.databasePath());
        const std::optional<StorageFailure> failure = failureOf([] {
            // A long await limit is used, because in the busy case the call first waits on the
            // lock before it fails.
            test::awaitTask(DatabaseHelper::instance().getUpcomingAppointments(LocalDateTime::local(2026, 5, 4)), 15000);
        });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(int(failure->problem), int(c.problem)) << failure->detail.toStdString();
        EXPECT_TRUE(failure->sentence.contains(QLatin1String(c.words))) << failure->sentence.toStdString();
        EXPECT_FALSE(failure->detail.isEmpty());
        EXPECT_EQ(failure->fileIsDamaged(),
                  c.problem == StorageProblem::NotADatabase || c.problem == StorageProblem::Damaged);
        EXPECT_EQ(readAll(store.databasePath()), before) << "the file is left as it was";
    }
}

// A 1 MB disk is mounted at the store folder, or the test is skipped. After one insert the disk is
// filled, and the second insert must fail as DiskFull with the file intact and still one row.
// After space is freed, the very same insert succeeds and the file is still intact.
TEST(StorageFailure, AFullDiskFailsTheWriteWholeAndTheSameWriteSucceedsOnceSpaceIsFree) {
    test::FreshStore store;
    test::SmallDisk disk(store.workingDirectory(), QStringLiteral("1m"));
    if (!disk.mounted()) GTEST_SKIP() << disk.skipReason().toStdString();
    test::StdoutCapture quiet;
    DatabaseHelper& helper = DatabaseHelper::instance();
    const Appointment first = test::appointmentAt(LocalDateTime::local(2026, 5, 4), 9, 0, QStringLiteral("First"));
    test::awaitTask(helper.insertAppointment(first));
    disk.fill();

    // A 3000-character text, so the write needs space the full disk cannot give.
    Appointment second = test::appointmentAt(LocalDateTime::local(2026, 5, 5), 9, 0, QString(3000, QLatin1Char('x')));
    const std::optional<StorageFailure> failure = failureOf([&] { test::awaitTask(helper.insertAppointment(second)); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(int(failure->problem), int(StorageProblem::DiskFull)) << failure->detail.toStdString();
    EXPECT_TRUE(failure->sentence.startsWith(QStringLiteral("The disk is full.")));
    auto integrity = [] {
        return test::awaitFuture(test::storeDatabase()->withConnection(
            [](SQLite::Database& db) { return db.execAndGet("PRAGMA integrity_check").getString(); }));
    };
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(test::allAppointmentRows().size(), 1);

    disk.freeSpace();
    test::awaitTask(helper.insertAppointment(second));
    EXPECT_EQ(integrity(), "ok");
    EXPECT_EQ(test::allAppointmentRows().size(), 2);
}

// The damaged file is renamed in its own folder with the date added, and its journal is moved
// along with it. A second rename on the same day gets -2 added. Both the original file and its
// journal are then gone.
TEST(DamagedDatabase, KeepsTheFileAndItsJournalBesideItUnderADatedName) {
    test::FreshStore store;
    const QString path = store.databasePath();
    const QDate day(2026, 12, 17);
    struct Step {
        const char* name;
        bool journal;
        const char* expectedName;
    };
    const Step steps[] = {
        {"first time that day, with a journal", true, "dayvane.db.damaged-2026-12-17"},
        {"again the same day", false, "dayvane.db.damaged-2026-12-17-2"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Each step writes different bytes, so reading the kept file shows that this step's file
        // was the one moved.
        const QByteArray bytes = QByteArray("damaged ") + step.name;
        writeAll(path, bytes);
        if (step.journal) writeAll(path + QStringLiteral("-journal"), "journal");
        const QString kept = setAsideDamagedDatabase(path, day);
        EXPECT_EQ(QFileInfo(kept).fileName(), QLatin1String(step.expectedName));
        EXPECT_EQ(QFileInfo(kept).absolutePath(), QFileInfo(path).absolutePath());
        EXPECT_EQ(readAll(kept), bytes);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-journal")));
        EXPECT_EQ(QFileInfo::exists(kept + QStringLiteral("-journal")), step.journal);
    }
}

}  // namespace

}  // namespace dayvane
