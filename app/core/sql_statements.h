// Table-level statements on an open SQLite connection: select, insert, update, delete.
//
// Thread: the SQLite worker only (the connection belongs to it); AppDatabase wraps each function
// in a worker job, and transaction code calls them directly inside its own job.
// Values always travel as bound parameters. Table names, column names (the keys of a Row), where
// clauses and order clauses are the program's own constants, never outside input; names are
// quoted as identifiers all the same.
// Failure: SQLite errors are thrown as SQLite::Exception (a std::runtime_error).
#pragma once

#include "row.h"

#include <QList>
#include <QString>

#include <SQLiteCpp/Statement.h>

#include <memory>
#include <optional>

namespace SQLite {
class Database;
}

namespace dayvane {

namespace sql {

// SELECT * FROM table [WHERE where] [ORDER BY orderBy] [LIMIT limit]; `args` fill the "?" in
// `where` in order. Each row's keys are in column order.
QList<Row> query(SQLite::Database& db, const QString& table, const QString& where = {},
                 const QList<SqlValue>& args = {}, const QString& orderBy = {},
                 std::optional<qint64> limit = std::nullopt);
// Any statement that returns rows, with bound parameters.
QList<Row> rawQuery(SQLite::Database& db, const QString& statement, const QList<SqlValue>& args = {});
// INSERT INTO table (keys of `values`, in order) VALUES (...); returns the new row id.
qint64 insert(SQLite::Database& db, const QString& table, const Row& values);
// UPDATE table SET key = value, ... WHERE where; returns the number of rows changed.
int update(SQLite::Database& db, const QString& table, const Row& values, const QString& where,
           const QList<SqlValue>& args);
// DELETE FROM table WHERE where; returns the number of rows deleted.
int remove(SQLite::Database& db, const QString& table, const QString& where, const QList<SqlValue>& args);

// The prepared statements of one worker job, kept by their text, so that a job that runs the same
// statement many times (a pass's batch of writes, an import) compiles it once. A statement is
// reset, with its parameters cleared, before it is used again; results are the same as with a
// statement compiled for every call.
// Owner: the job that made it, on the worker. It must go before the connection does, and goes
// before the job's transaction is committed (a statement left unfinished would keep its read open).
class StatementCache {
public:
    explicit StatementCache(SQLite::Database& db);
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    SQLite::Database& database() const { return _db; }

    struct Prepared {
        Prepared(SQLite::Database& db, const QString& text);
        SQLite::Statement statement;
        QList<QString> names;  // the result columns, in order
        bool duplicateNames = false;
    };
    // The statement for `text`, compiled on first use, reset and with its parameters cleared on
    // every later one. Throws SQLite::Exception when it does not compile (and keeps nothing).
    Prepared& prepared(const QString& text);

private:
    SQLite::Database& _db;
    struct Entries;
    std::unique_ptr<Entries> _entries;
};

// The statements above, compiled once per cache.
QList<Row> query(StatementCache& statements, const QString& table, const QString& where = {},
                 const QList<SqlValue>& args = {}, const QString& orderBy = {},
                 std::optional<qint64> limit = std::nullopt);
qint64 insert(StatementCache& statements, const QString& table, const Row& values);
int update(StatementCache& statements, const QString& table, const Row& values, const QString& where,
           const QList<SqlValue>& args);
int remove(StatementCache& statements, const QString& table, const QString& where, const QList<SqlValue>& args);

// "name" with inner double quotes doubled.
QString quoteIdentifier(const QString& name);

}  // namespace sql

}  // namespace dayvane
