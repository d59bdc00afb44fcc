// An open SQLite database, reached through the SQLite worker.
//
// Owner: shared (std::shared_ptr). The factory keeps one per path; the store keeps the one it
// uses. The native connection belongs to the worker thread: every operation is a worker job,
// jobs run in the order they were issued, and the connection is closed by a last job queued when
// this object is destroyed.
// Thread: call from the UI thread (or any thread); results arrive as QFutures that QCoro awaits
// on the caller's event loop.
// Failure: a SQLite error becomes the future's exception and is rethrown at the co_await.
#pragma once

#include "row.h"
#include "sqlite_worker.h"

#include <QFuture>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace SQLite {
class Database;
}

namespace dayvane {

class AppDatabase {
public:
    AppDatabase(QString path, std::shared_ptr<SqliteWorker> worker,
                std::unique_ptr<SQLite::Database> connection);
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    const QString& path() const { return _path; }

    // Table-level operations; see sql_statements.h for the statements they make.
    QFuture<QList<Row>> query(QString table, QString where = {}, QList<SqlValue> args = {},
                              QString orderBy = {}, std::optional<qint64> limit = std::nullopt);
    QFuture<QList<Row>> rawQuery(QString statement, QList<SqlValue> args = {});
    QFuture<qint64> insert(QString table, Row values);
    QFuture<int> update(QString table, Row values, QString where, QList<SqlValue> args);
    QFuture<int> remove(QString table, QString where, QList<SqlValue> args);

    // Runs `job(connection)` on the worker, after everything issued before it. For sequences that
    // must be atomic: open a SQLite::Transaction inside the job. The job must not keep the
    // connection beyond its return.
    template <typename F>
    auto withConnection(F job) -> QFuture<std::invoke_result_t<F&, SQLite::Database&>> {
        SQLite::Database* connection = _connection.get();
        return _worker->run([connection, job = std::move(job)]() mutable { return job(*connection); });
    }

private:
    QString _path;
    std::shared_ptr<SqliteWorker> _worker;
    std::unique_ptr<SQLite::Database> _connection;
};

}  // namespace dayvane
