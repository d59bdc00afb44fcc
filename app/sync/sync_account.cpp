/*
 * Keeps the single sync account row and the link rows in the calendar's database, always inside
 * AppDatabase::withConnection jobs. The sync_tables helpers test for and create the two tables,
 * pull typed values out of a Row, compare an appointment's synced fields and move a link to a new
 * appointment id; the sync_account functions build on them to load, save and remove the account
 * and to read how the last sync ended. Every reader and remover first checks exist(), so only
 * save() ever makes the tables. save() and remove() each work in one IMMEDIATE transaction, so the
 * account row and the links change together or not at all.
 */
#include "sync_account.h"

#include "sql_statements.h"
#include "store_hooks.h"
#include "sync_tables.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <qcoro/qcorofuture.h>

namespace dayvane {

namespace sync_tables {

// Only syncItems is looked for; create() makes both tables in the same exec, so its presence
// stands for both. count(*) always yields one row, so a false result means zero.
bool exist(SQLite::Database& db) {
    SQLite::Statement query(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?");
    query.bind(1, kItems);
    return query.executeStep() && query.getColumn(0).getInt() > 0;
}

// IF NOT EXISTS makes every later call a no-op, which lets save() call it unconditionally; CHECK
// (id = 1) holds syncAccount to at most one row.
void create(SQLite::Database& db) {
    db.exec(
        "CREATE TABLE IF NOT EXISTS syncAccount ("
        " id INTEGER PRIMARY KEY CHECK (id = 1),"
        " serverUrl TEXT NOT NULL, calendarUrl TEXT NOT NULL, userName TEXT NOT NULL, calendarName TEXT,"
        " syncToken TEXT, ctag TEXT, lastSuccess TEXT, lastError TEXT);"
        "CREATE TABLE IF NOT EXISTS syncItems ("
        " path TEXT PRIMARY KEY, uid TEXT NOT NULL, appointmentId INTEGER UNIQUE, etag TEXT, object BLOB,"
        " ignored INTEGER NOT NULL DEFAULT 0,"
        " baseDatum TEXT, baseWann TEXT, baseText TEXT, baseRepeats INTEGER, baseAlarm INTEGER, baseEarly INTEGER);");
}

// An absent key, a NULL or an integer all give an empty string, so a caller cannot tell a missing
// value from an empty one.
QString textOf(const Row& row, const char* key) {
    const SqlValue* value = row.find(QLatin1String(key));
    if (!value) return {};
    if (const QString* s = std::get_if<QString>(value)) return *s;
    if (const QByteArray* b = std::get_if<QByteArray>(value)) return QString::fromUtf8(*b);
    return {};
}

// Mirrors textOf: text is encoded to UTF-8, anything else gives empty bytes.
QByteArray bytesOf(const Row& row, const char* key) {
    const SqlValue* value = row.find(QLatin1String(key));
    if (!value) return {};
    if (const QByteArray* b = std::get_if<QByteArray>(value)) return *b;
    if (const QString* s = std::get_if<QString>(value)) return s->toUtf8();
    return {};
}

// Only a stored integer counts; text such as "5" is not converted and gives nullopt.
std::optional<qint64> intOf(const Row& row, const char* key) {
    const SqlValue* value = row.find(QLatin1String(key));
    if (value && std::holds_alternative<qint64>(*value)) return std::get<qint64>(*value);
    return std::nullopt;
}

// Dates are compared through their ISO text, and `early` only when a notification is on: two
// appointments without an alarm, one with early 10 and one with 30, compare equal.
bool sameOwnFields(const Appointment& a, const Appointment& b) {
    return a.datum.toIso() == b.datum.toIso() && a.wann == b.wann && a.text == b.text && a.repeats == b.repeats &&
           a.hasNotification == b.hasNotification && (!a.hasNotification || a.early == b.early);
}

// Does nothing when the file has no sync tables. baseDatum is read from the appointment row that
// has the new id, so that row must already exist: for a link on id 7 moved to 12, the link now
// points at 12 and baseDatum takes row 12's date, so the moved date is not later seen as a local
// change; with no row 12 it becomes NULL.
void followMove(SQLite::Database& db, qint64 oldId, qint64 newId) {
    if (!exist(db)) return;
    SQLite::Statement update(db,
                             "UPDATE syncItems SET appointmentId = ?1,"
                             " baseDatum = (SELECT datum FROM appointments WHERE id = ?1)"
                             " WHERE appointmentId = ?2");
    update.bind(1, static_cast<int64_t>(newId));
    update.bind(2, static_cast<int64_t>(oldId));
    update.exec();
}

}  // namespace sync_tables

namespace sync_account {

using sync_tables::textOf;

void installRowFollower() { installRowMoveFollower(&sync_tables::followMove); }

// No tables or no row gives nullopt; NULL columns come back as empty URLs and strings, and the
// sync token and status columns are not read here.
QCoro::Task<std::optional<SyncAccount>> load(std::shared_ptr<AppDatabase> db) {
    co_return co_await db->withConnection([](SQLite::Database& connection) -> std::optional<SyncAccount> {
        if (!sync_tables::exist(connection)) return std::nullopt;
        const QList<Row> rows = sql::query(connection, sync_tables::kAccount, QStringLiteral("id = 1"));
        if (rows.isEmpty()) return std::nullopt;
        SyncAccount account;
        account.serverUrl = QUrl(textOf(rows.first(), "serverUrl"));
        account.calendarUrl = QUrl(textOf(rows.first(), "calendarUrl"));
        account.userName = textOf(rows.first(), "userName");
        account.calendarName = textOf(rows.first(), "calendarName");
        return account;
    });
}

// Made outside the coroutine: GCC 12 mishandles captures of a lambda made in a co_await expression.
QFuture<void> startSave(AppDatabase& db, SyncAccount account) {
    // The account is moved into the job, so the job owns its copy after startSave returns.
    return db.withConnection([account = std::move(account)](SQLite::Database& connection) {
        // IMMEDIATE takes the write lock before the old row is read, so the comparison below and
        // the writes that depend on it see the same row.
        SQLite::Transaction transaction(connection, SQLite::TransactionBehavior::IMMEDIATE);
        // The tables are made inside the transaction, so a failure later rolls their creation back
        // too.
        sync_tables::create(connection);
        const QList<Row> rows = sql::query(connection, sync_tables::kAccount, QStringLiteral("id = 1"));
        // Only the calendar address and the user decide: a changed server address or display name
        // keeps the link state, while the same calendar under another user starts over.
        const bool sameCollection = !rows.isEmpty() &&
                                    textOf(rows.first(), "calendarUrl") == account.calendarUrl.toString() &&
                                    textOf(rows.first(), "userName") == account.userName;
        // Only the four account columns are listed, so an update leaves the sync token, ctag and
        // status untouched unless they are cleared below.
        Row row{{QStringLiteral("serverUrl"), account.serverUrl.toString()},
                {QStringLiteral("calendarUrl"), account.calendarUrl.toString()},
                {QStringLiteral("userName"), account.userName},
                {QStringLiteral("calendarName"), account.calendarName}};
        if (rows.isEmpty()) {
            // The id is set explicitly to satisfy the table's CHECK (id = 1).
            row.set(QStringLiteral("id"), qint64(1));
            sql::insert(connection, sync_tables::kAccount, row);
        } else {
            if (!sameCollection) {
                // Another collection: its objects are not this one's. The appointments stay and
                // go to the new collection as new ones at the next sync.
                row.set(QStringLiteral("syncToken"), std::monostate{});
                row.set(QStringLiteral("ctag"), std::monostate{});
                row.set(QStringLiteral("lastSuccess"), std::monostate{});
                row.set(QStringLiteral("lastError"), std::monostate{});
                // "1 = 1" matches every link row.
                sql::remove(connection, sync_tables::kItems, QStringLiteral("1 = 1"), {});
            }
            sql::update(connection, sync_tables::kAccount, row, QStringLiteral("id = 1"), {});
        }
        // Without this commit the Transaction's destructor rolls everything back.
        transaction.commit();
    });
}

// startSave takes only a reference to *db; the shared_ptr parameter lives in this coroutine's
// frame and keeps the database alive until the job ends.
QCoro::Task<void> save(std::shared_ptr<AppDatabase> db, SyncAccount account) {
    QFuture<void> job = startSave(*db, account);
    co_await job;
}

// Links go before the account in one transaction; the tables themselves stay, so exist() stays
// true afterwards.
QCoro::Task<void> remove(std::shared_ptr<AppDatabase> db) {
    co_await db->withConnection([](SQLite::Database& connection) {
        if (!sync_tables::exist(connection)) return;
        SQLite::Transaction transaction(connection, SQLite::TransactionBehavior::IMMEDIATE);
        sql::remove(connection, sync_tables::kItems, QStringLiteral("1 = 1"), {});
        sql::remove(connection, sync_tables::kAccount, QStringLiteral("1 = 1"), {});
        transaction.commit();
    });
}

// With no tables or no row the default status is returned; a lastSuccess text that is not ISO
// gives an invalid QDateTime rather than none.
QCoro::Task<SyncStatus> status(std::shared_ptr<AppDatabase> db) {
    co_return co_await db->withConnection([](SQLite::Database& connection) {
        SyncStatus status;
        if (!sync_tables::exist(connection)) return status;
        const QList<Row> rows = sql::query(connection, sync_tables::kAccount, QStringLiteral("id = 1"));
        if (rows.isEmpty()) return status;
        const QString success = textOf(rows.first(), "lastSuccess");
        if (!success.isEmpty()) status.lastSuccess = QDateTime::fromString(success, Qt::ISODate);
        status.lastError = textOf(rows.first(), "lastError");
        return status;
    });
}

}  // namespace sync_account

}  // namespace dayvane
