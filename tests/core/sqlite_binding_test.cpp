// The SQLite binding on its own: worker ordering, errors at the await, shared opens, the opening
// transaction, an event loop that keeps turning while the worker is busy, and waiting for another
// connection's lock.
#include "database_helper.h"
#include "desktop_database_factory.h"
#include "fresh_store.h"
#include "sql_statements.h"
#include "sqlite_binding.h"
#include "store_test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace dayvane {

namespace {

using test::awaitFuture;
using test::awaitTask;

// The version argument is ignored; this is the create callback openDatabase runs for a new file.
void createItems(SQLite::Database& db, int) { db.exec("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)"); }

// Opens through whichever factory is installed and blocks the test until the task finishes; a
// relative name like the default resolves under the databases path, as the shared-open test
// checks.
std::shared_ptr<AppDatabase> openItems(const QString& name = "items.db") {
    return awaitTask(databaseFactory().openDatabase(name, 1, &createItems));
}

// With a null factory installed, databaseFactory() throws logic_error instead of handing back a
// reference to nothing.
TEST(SqliteBinding, WarmUpAndMissingFactory) {
    EXPECT_NO_THROW(warmUpSqlite());
    ScopedDatabaseFactory none(nullptr);
    EXPECT_THROW(databaseFactory(), std::logic_error);
}

// The job spins for up to five seconds until released is set, and only a timer on the test thread
// sets it, after 50 ms. If awaitFuture blocked the thread instead of running its event loop, the
// timer would not fire and the job would return false at the deadline.
TEST(SqliteBinding, EventLoopKeepsTurningWhileTheWorkerRuns) {
    test::FreshStore fresh;
    std::shared_ptr<AppDatabase> db = openItems();
    std::atomic<bool> released{false};
    // Released only by a timer on this (the UI) thread: the await must give the loop back.
    QTimer::singleShot(50, [&] { released = true; });
    const bool sawRelease = awaitFuture(db->withConnection([&](SQLite::Database&) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!released && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return released.load();
    }));
    EXPECT_TRUE(sawRelease);
}

// Twenty inserts, a removal and a query are issued without awaiting in between. In issue order,
// insert i gets id i+1, so "19" is id 20. The removal deletes that one row, and the query sees 19
// rows named 0 to 18 in id order.
TEST(SqliteBinding, OperationsRunInTheOrderIssued) {
    test::FreshStore fresh;
    std::shared_ptr<AppDatabase> db = openItems();
    QList<QFuture<qint64>> inserts;
    for (int i = 0; i < 20; ++i) inserts << db->insert("items", Row{{"name", QString::number(i)}});
    QFuture<int> removal = db->remove("items", "name = ?", {QStringLiteral("19")});
    QFuture<QList<Row>> rows = db->query("items", {}, {}, "id");
    // Awaited before any insert, so the count of 1 shows the worker had already run the insert
    // issued before the removal.
    EXPECT_EQ(awaitFuture(removal), 1);  // issued after the insert it removes
    QList<Row> all = awaitFuture(rows);
    ASSERT_EQ(all.size(), 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(awaitFuture(inserts[i]), i + 1);
        EXPECT_EQ(sqlValueText(*all[i].find("name")), QString::number(i));
    }
}

// A query on a missing table and an insert repeating primary key 1 both throw runtime_error at
// their await; the update that follows still finds row 1, so the worker kept going after both
// errors.
TEST(SqliteBinding, ErrorsArriveAtTheAwaitAndTheWorkerGoesOn) {
    test::FreshStore fresh;
    std::shared_ptr<AppDatabase> db = openItems();
    EXPECT_THROW(awaitFuture(db->query("no_such_table")), std::runtime_error);
    EXPECT_EQ(awaitFuture(db->insert("items", Row{{"id", qint64(1)}})), 1);
    EXPECT_THROW(awaitFuture(db->insert("items", Row{{"id", qint64(1)}})), std::runtime_error);
    EXPECT_EQ(awaitFuture(db->update("items", Row{{"name", QStringLiteral("x")}}, "id = ?", {qint64(1)})), 1);
}

// The text comes back unchanged and the table is still there, so the value went in as a bound
// parameter and not as part of the SQL text.
TEST(SqliteBinding, ValuesAreBoundNotSpliced) {
    test::FreshStore fresh;
    std::shared_ptr<AppDatabase> db = openItems();
    const QString hostile = QStringLiteral("x'); DROP TABLE items; --");
    awaitFuture(db->insert("items", Row{{"name", hostile}}));
    QList<Row> rows = awaitFuture(db->query("items", "name = ?", {hostile}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(sqlValueText(*rows[0].find("name")), hostile);
}

// The table and column names contain spaces and double quotes, and "order" is an SQL keyword. Each
// is wrapped in double quotes with inner quotes doubled, so the column say "hi" becomes "say
// ""hi""". Insert, update and query all work on these names.
TEST(SqliteBinding, NamesAreQuotedAsIdentifiers) {
    test::FreshStore fresh;
    std::shared_ptr<AppDatabase> db = awaitTask(databaseFactory().openDatabase("names.db", 1, [](SQLite::Database& c, int) {
        c.exec("CREATE TABLE \"odd \"\"table\"\"\" (id INTEGER PRIMARY KEY, \"say \"\"hi\"\"\" TEXT, \"order\" TEXT)");
    }));
    const QString table = QStringLiteral("odd \"table\"");
    const QString column = QStringLiteral("say \"hi\"");
    EXPECT_EQ(awaitFuture(db->insert(table, Row{{column, QStringLiteral("a")}, {"order", QStringLiteral("b")}})), 1);
    EXPECT_EQ(awaitFuture(db->insert(table, Row{})), 2);  // DEFAULT VALUES
    EXPECT_EQ(awaitFuture(db->update(table, Row{{column, QStringLiteral("c")}, {"order", QStringLiteral("d")}}, "id = ?", {qint64(2)})), 1);
    const QList<Row> rows = awaitFuture(db->query(table, {}, {}, "id"));
    ASSERT_EQ(rows.size(), 2);
    // Row 2 was inserted with no values and only got its text columns from the update, so both
    // rows end with the same set of columns.
    EXPECT_EQ(rows[0], (Row{{"id", qint64(1)}, {column, QStringLiteral("a")}, {"order", QStringLiteral("b")}}));
    EXPECT_EQ(rows[1], (Row{{"id", qint64(2)}, {column, QStringLiteral("c")}, {"order", QStringLiteral("d")}}));
    EXPECT_EQ(sql::quoteIdentifier(column), "\"say \"\"hi\"\"\"");
}

// Both opens start before either is awaited. The second names the same file by its full path, yet
// both resolve to one AppDatabase, and the create callback runs once.
TEST(SqliteBinding, TwoOpensOfOnePathShareTheFirstAndCreateOnce) {
    test::FreshStore fresh;
    std::atomic<int> creates{0};
    auto create = [&](SQLite::Database& db, int version) {
        ++creates;
        createItems(db, version);
    };
    QCoro::Task<std::shared_ptr<AppDatabase>> first = databaseFactory().openDatabase("shared.db", 1, create);
    QCoro::Task<std::shared_ptr<AppDatabase>> second =
        databaseFactory().openDatabase(databaseFactory().databasesPath() + "/shared.db", 1, create);
    std::shared_ptr<AppDatabase> a = awaitTask(std::move(first));
    std::shared_ptr<AppDatabase> b = awaitTask(std::move(second));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(creates.load(), 1);
    // A relative name lands in .dayvane/storage/databases under the working directory.
    EXPECT_EQ(a->path(), fresh.workingDirectory() + "/.dayvane/storage/databases/shared.db");
    EXPECT_NE(openItems("other.db").get(), a.get());
}

// The first create makes the table and then throws, so the opening transaction rolls back and the
// connection is closed. The file keeps version 0 and has no items table. The next open runs create
// again (attempts 2) and the file ends at version 3.
TEST(SqliteBinding, FailedCreateRollsBackClosesAndTheNextOpenTriesAgain) {
    test::FreshStore fresh;
    int attempts = 0;
    auto create = [&](SQLite::Database& db, int version) {
        ++attempts;
        createItems(db, version);
        if (attempts == 1) throw std::runtime_error("create failed");
    };
    EXPECT_THROW(awaitTask(databaseFactory().openDatabase("flaky.db", 3, create)), std::runtime_error);
    {
        // Neither the table nor the version survived the failed transaction.
        SQLite::Database raw((databaseFactory().databasesPath() + "/flaky.db").toStdString());
        EXPECT_EQ(raw.execAndGet("PRAGMA user_version").getInt(), 0);
        EXPECT_FALSE(raw.tableExists("items"));
    }
    std::shared_ptr<AppDatabase> db = awaitTask(databaseFactory().openDatabase("flaky.db", 3, create));
    EXPECT_EQ(attempts, 2);
    QList<Row> version = awaitFuture(db->rawQuery("PRAGMA user_version"));
    EXPECT_EQ(sqlValueText(version[0].entries()[0].second), "3");
}

// A file already at version 7 is opened asking for version 1. The create callback is not called,
// and user_version is simply set to 1.
TEST(SqliteBinding, OtherVersionGetsNoMigrationOnlyTheNewVersion) {
    test::FreshStore fresh;
    const QString path = databaseFactory().databasesPath() + "/old.db";
    QDir().mkpath(databaseFactory().databasesPath());
    {
        SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        raw.exec("PRAGMA user_version = 7");
    }
    bool created = false;
    std::shared_ptr<AppDatabase> db =
        awaitTask(databaseFactory().openDatabase(path, 1, [&](SQLite::Database&, int) { created = true; }));
    EXPECT_FALSE(created);
    EXPECT_EQ(sqlValueText(awaitFuture(db->rawQuery("PRAGMA user_version"))[0].entries()[0].second), "1");
}

// ":memory:" is not turned into a path under the store folder, so no .dayvane folder is created.
TEST(SqliteBinding, InMemoryDatabaseOpens) {
    test::FreshStore fresh;
    std::shared_ptr<AppDatabase> db = openItems(":memory:");
    awaitFuture(db->insert("items", Row{{"name", QStringLiteral("m")}}));
    EXPECT_EQ(awaitFuture(db->query("items")).size(), 1);
    EXPECT_FALSE(QFile::exists(fresh.workingDirectory() + "/.dayvane"));
}

// The engine's shutdown (and a test's fixture) may let go of the factory while an open is still on
// its way. The open must fail at its await like any other, without touching the factory; under
// AddressSanitizer a read of the destroyed factory fails this test.
TEST(SqliteBinding, FactoryReleasedWhileAnOpenFailsRaisesTheOpensError) {
    struct Case {
        const char* name;
        int waitBeforeReleaseMs;  // 0: released before the worker has picked the open up
    };
    const Case cases[] = {{"released at once", 0}, {"released while the open runs", 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FreshStore fresh;
        // Takes the installed factory out of its slot and leaves none installed, so reset() below
        // drops the test's hold on it while the open is still pending.
        std::shared_ptr<DatabaseFactory> factory = installDatabaseFactory(nullptr);
        std::atomic<bool> released{false};
        QCoro::Task<std::shared_ptr<AppDatabase>> open =
            factory->openDatabase("doomed.db", 1, [&](SQLite::Database&, int) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!released && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                throw std::runtime_error("create failed");
            });
        // With 0, the factory goes before the worker picks the open up; with 20 ms, the worker is
        // already inside create.
        if (c.waitBeforeReleaseMs) std::this_thread::sleep_for(std::chrono::milliseconds(c.waitBeforeReleaseMs));
        factory.reset();
        released = true;
        // Any exception type passes; the point is that the failure reaches the await without a
        // crash.
        EXPECT_THROW(awaitTask(std::move(open)), std::exception);
    }
}

// Another process (dayvane-ics importing a calendar) holds the file's lock for a moment: the store
// call that meets the lock waits for it instead of failing with "database is locked", whether it
// is the first call (which opens the file and reads its version) or a later one.
TEST(SqliteBinding, StoreCallWaitsForAnotherConnectionsWriteToEnd) {
    struct Case {
        const char* name;
        bool openedBeforeTheLock;
    };
    const Case cases[] = {{"first call, opening the file", false}, {"call on the open file", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::FreshStore fresh;
        QDir().mkpath(QFileInfo(fresh.databasePath()).path());
        // A second connection to the store's own file, given the schema and version 1 beforehand,
        // so the store later opens an existing file.
        SQLite::Database other(fresh.databasePath().toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        other.exec(DatabaseHelper::kCreateTableStatement);
        other.exec("PRAGMA user_version = 1");
        // In the second row the store has its connection open before the lock is taken.
        if (c.openedBeforeTheLock) test::storeDatabase();

        // The exclusive transaction with a pending insert holds the file's lock until the timer
        // commits it.
        other.exec("BEGIN EXCLUSIVE");
        other.exec("INSERT INTO appointments (datum, wann, text) VALUES ('2030-01-01T00:00:00.000', '9:0', 'other')");
        // Well inside the timeout; committed from this thread's loop while the store call waits.
        const int holdMs = 300;
        // The hold must end by the commit, not by the busy timeout running out first.
        ASSERT_LT(holdMs, DesktopDatabaseFactory::kBusyTimeoutMs);
        QObject timerScope;  // a failed call must not leave the timer behind for the next case
        // Parented to timerScope, which is destroyed at the end of the row, so a timer that has
        // not fired yet is dropped with it.
        QTimer::singleShot(holdMs, &timerScope, [&] { other.exec("COMMIT"); });

        const qint64 id = test::awaitTask(DatabaseHelper::instance().insertAppointment(
            test::appointmentAt(LocalDateTime::local(2030, 1, 2), 10, 0, "mine")));
        // The other connection's row committed first and took id 1, so the store's insert gets 2.
        EXPECT_EQ(id, 2);
        const QList<Row> rows = test::allAppointmentRows();
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(sqlValueText(*rows[0].find("text")), "other");
        EXPECT_EQ(sqlValueText(*rows[1].find("text")), "mine");
    }
}

// One cache in one job, as the catch-up's batch uses it: each statement text is compiled once, and
// every use starts afresh, after a finished run, an unfinished one and a failed one alike.
TEST(SqliteBinding, StatementCacheCompilesOnceAndEachUseStartsAfresh) {
    // Runs entirely inside one withConnection job, so every step shares one connection and one
    // cache.
    test::FreshStore fresh;
    std::shared_ptr<AppDatabase> db = openItems();
    awaitFuture(db->withConnection([](SQLite::Database& connection) {
        sql::StatementCache statements(connection);
        const QString byName = QStringLiteral("SELECT * FROM items WHERE name = ?");
        // Asking twice for the same text yields the same cached entry, so it was compiled once.
        EXPECT_EQ(&statements.prepared(byName), &statements.prepared(byName));

        struct Step {
            const char* name;
            std::function<void()> run;
        };
        const Step steps[] = {
            {"first insert", [&] { EXPECT_EQ(sql::insert(statements, "items", Row{{"id", qint64(1)}, {"name", QStringLiteral("a")}}), 1); }},
            {"same insert again", [&] { EXPECT_EQ(sql::insert(statements, "items", Row{{"id", qint64(2)}, {"name", QStringLiteral("b")}}), 2); }},
            {"insert that fails", [&] {
                 // Id 1 already exists; the next step's success shows the failed statement was
                 // reset before its reuse.
                 EXPECT_THROW(sql::insert(statements, "items", Row{{"id", qint64(1)}, {"name", QStringLiteral("x")}}), std::runtime_error);
             }},
            {"insert after the failure", [&] { EXPECT_EQ(sql::insert(statements, "items", Row{{"id", qint64(3)}, {"name", QStringLiteral("a")}}), 3); }},
            {"query", [&] { EXPECT_EQ(sql::query(statements, "items", "name = ?", {QStringLiteral("a")}).size(), 2); }},
            {"query with other values", [&] { EXPECT_EQ(sql::query(statements, "items", "name = ?", {QStringLiteral("b")}).size(), 1); }},
            {"statement left after its first row", [&] {
                 // Stepped once and left with rows still pending, so the next fetch of this
                 // statement must reset it.
                 SQLite::Statement& open = statements.prepared(byName).statement;
                 open.bind(1, std::string("a"));
                 EXPECT_TRUE(open.executeStep());
             }},
            {"the same statement from the start", [&] {
                 // A separate statement on the same connection; a count of 3 shows the pending
                 // statement above does not hide any rows.
                 const QList<Row> rows = sql::rawQuery(connection, "SELECT count(*) FROM items");
                 EXPECT_EQ(sqlValueText(rows[0].entries()[0].second), "3");
                 // Fetched again, the statement starts over from the first row and finds both "a"
                 // rows.
                 SQLite::Statement& again = statements.prepared(byName).statement;
                 again.bind(1, std::string("a"));
                 int found = 0;
                 while (again.executeStep()) ++found;
                 EXPECT_EQ(found, 2);
             }},
            {"parameters do not carry over", [&] {
                 // Nothing is bound after the fetch, so the old "a" binding must have been
                 // cleared.
                 SQLite::Statement& unbound = statements.prepared(byName).statement;
                 EXPECT_FALSE(unbound.executeStep());  // name = NULL matches nothing
             }},
            {"update", [&] { EXPECT_EQ(sql::update(statements, "items", Row{{"name", QStringLiteral("c")}}, "id = ?", {qint64(3)}), 1); }},
            {"update of no row", [&] { EXPECT_EQ(sql::update(statements, "items", Row{{"name", QStringLiteral("c")}}, "id = ?", {qint64(9)}), 0); }},
            {"remove", [&] { EXPECT_EQ(sql::remove(statements, "items", "id = ?", {qint64(2)}), 1); }},
            {"remove again", [&] { EXPECT_EQ(sql::remove(statements, "items", "id = ?", {qint64(2)}), 0); }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.run();
        }
        // Preparing an invalid statement throws on every request, so a failed compile is not
        // cached as usable.
        EXPECT_THROW(statements.prepared("SELECT * FROM no_such_table"), std::runtime_error);
        EXPECT_THROW(statements.prepared("SELECT * FROM no_such_table"), std::runtime_error);
    }));
    // What remains after the job: ids 1 ("a") and 3 (renamed "c"); id 2 was removed.
    QList<Row> rows = awaitFuture(db->query("items", {}, {}, "id"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (Row{{"id", qint64(1)}, {"name", QStringLiteral("a")}}));
    EXPECT_EQ(rows[1], (Row{{"id", qint64(3)}, {"name", QStringLiteral("c")}}));
}

}  // namespace

}  // namespace dayvane
