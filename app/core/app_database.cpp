/*
 * Each operation becomes a job that runs on the SQLite worker against the one connection and
 * returns a QFuture. Arguments are copied into the job, so it can run after the call has returned.
 * When the object is destroyed, the connection goes to one last queued job, so it closes after the
 * jobs issued before it.
 */
#include "app_database.h"

#include "sql_statements.h"

#include <SQLiteCpp/Database.h>

namespace dayvane {

AppDatabase::AppDatabase(QString path, std::shared_ptr<SqliteWorker> worker,
                         std::unique_ptr<SQLite::Database> connection)
    : _path(std::move(path)), _worker(std::move(worker)), _connection(std::move(connection)) {}

// The unique_ptr moves into a copyable shared_ptr captured by the job, so the connection ends on
// the worker thread when reset() runs there.
AppDatabase::~AppDatabase() {
    // Jobs already queued still use the connection; close it after them, on its own thread.
    std::shared_ptr<SQLite::Database> connection(std::move(_connection));
    _worker->post([connection]() mutable { connection.reset(); });
}

QFuture<QList<Row>> AppDatabase::query(QString table, QString where, QList<SqlValue> args, QString orderBy,
                                       std::optional<qint64> limit) {
    // [=] copies table, where, args, orderBy and limit into the job; references to the caller's
    // parameters would dangle by the time the worker runs it.
    return withConnection([=](SQLite::Database& db) { return sql::query(db, table, where, args, orderBy, limit); });
}

QFuture<QList<Row>> AppDatabase::rawQuery(QString statement, QList<SqlValue> args) {
    return withConnection([=](SQLite::Database& db) { return sql::rawQuery(db, statement, args); });
}

QFuture<qint64> AppDatabase::insert(QString table, Row values) {
    return withConnection([=](SQLite::Database& db) { return sql::insert(db, table, values); });
}

QFuture<int> AppDatabase::update(QString table, Row values, QString where, QList<SqlValue> args) {
    return withConnection([=](SQLite::Database& db) { return sql::update(db, table, values, where, args); });
}

QFuture<int> AppDatabase::remove(QString table, QString where, QList<SqlValue> args) {
    return withConnection([=](SQLite::Database& db) { return sql::remove(db, table, where, args); });
}

}  // namespace dayvane
