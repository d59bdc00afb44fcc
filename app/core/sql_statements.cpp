/*
 * Builds SELECT, INSERT, UPDATE and DELETE text from table and column names and runs it through
 * SQLiteCpp with positional ? parameters. StatementCache keeps one prepared statement per distinct
 * text, together with its column names read once; prepared() hands it back reset with its bindings
 * cleared, prepare() binds the arguments in order, and readAll() steps it into Rows. query,
 * insert, update and remove each take either a caller's cache, which reuses statements across
 * calls, or a bare database, for which a cache is made for that one call. Table and column names
 * are quoted as identifiers, while where and orderBy texts go in verbatim with their values bound
 * through args.
 */
#include "sql_statements.h"

#include <QHash>
#include <QSet>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace dayvane {

namespace sql {

// The names come from the compiled statement, so SELECT * reports the table's real columns;
// preparing throws on text SQLite rejects.
StatementCache::Prepared::Prepared(SQLite::Database& db, const QString& text) : statement(db, text.toStdString()) {
    const int columns = statement.getColumnCount();
    names.reserve(columns);
    for (int i = 0; i < columns; ++i) names.append(QString::fromUtf8(statement.getColumnName(i)));
    // A set smaller than the list means some name repeats, such as two id columns from a join;
    // readAll then switches to set().
    duplicateNames = QSet<QString>(names.begin(), names.end()).size() != names.size();
}

struct StatementCache::Entries {
    QHash<QString, std::shared_ptr<Prepared>> byText;
};

StatementCache::StatementCache(SQLite::Database& db) : _db(db), _entries(std::make_unique<Entries>()) {}

StatementCache::~StatementCache() = default;

StatementCache::Prepared& StatementCache::prepared(const QString& text) {
    // operator[] inserts an empty pointer for a new text, which is how a miss shows; on a failed
    // prepare it is removed again, so the next call with that text prepares anew instead of
    // finding an empty entry.
    std::shared_ptr<Prepared>& entry = _entries->byText[text];
    if (!entry) {
        try {
            entry = std::make_shared<Prepared>(_db, text);
        } catch (...) {
            _entries->byText.remove(text);
            throw;
        }
        return *entry;
    }
    // The last run's outcome was reported then (a failed step throws); here it only starts over.
    entry->statement.tryReset();
    // Clearing makes every parameter NULL, so a ? left unbound by a shorter argument list reads as
    // NULL rather than the previous call's value.
    entry->statement.clearBindings();
    return *entry;
}

namespace {

// Each SqlValue alternative goes to SQLite's matching bind: monostate as NULL, qint64 as a 64-bit
// integer, double as a real, QString as UTF-8 text and QByteArray as a blob of its size.
void bindValue(SQLite::Statement& statement, int index, const SqlValue& value) {
    struct Binder {
        SQLite::Statement& statement;
        int index;
        void operator()(std::monostate) const { statement.bind(index); }
        void operator()(qint64 v) const { statement.bind(index, static_cast<int64_t>(v)); }
        void operator()(double v) const { statement.bind(index, v); }
        void operator()(const QString& v) const { statement.bind(index, v.toStdString()); }
        void operator()(const QByteArray& v) const {
            statement.bind(index, static_cast<const void*>(v.constData()), static_cast<int>(v.size()));
        }
    };
    std::visit(Binder{statement, index}, value);
}

StatementCache::Prepared& prepare(StatementCache& statements, const QString& text, const QList<SqlValue>& args) {
    StatementCache::Prepared& prepared = statements.prepared(text);
    // SQLite numbers its parameters from 1.
    int index = 1;
    for (const SqlValue& value : args) bindValue(prepared.statement, index++, value);
    return prepared;
}

SqlValue columnValue(const SQLite::Column& column) {
    // Chosen by the value's storage type in this row, so one column can yield different SqlValue
    // alternatives from row to row; NULL falls to the default branch.
    switch (column.getType()) {
        case SQLITE_INTEGER: return qint64(column.getInt64());
        case SQLITE_FLOAT: return column.getDouble();
        case SQLITE_TEXT: {
            const char* text = column.getText();
            // Read by its byte length rather than up to a terminating zero, so a text holding a
            // zero byte keeps its full length.
            return QString::fromUtf8(text, column.getBytes());
        }
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
        default: return std::monostate{};
    }
}

QList<Row> readAll(StatementCache::Prepared& prepared) {
    QList<Row> rows;
    SQLite::Statement& statement = prepared.statement;
    const QList<QString>& names = prepared.names;
    const int columns = int(names.size());
    // executeStep returns false after the last row and throws on an error, so a failed step ends
    // the read with no rows returned.
    while (statement.executeStep()) {
        Row row;
        row.reserve(columns);
        // SQLite may repeat a column name (a join); set() keeps the first position, as a map would.
        for (int i = 0; i < columns; ++i) {
            // With distinct names, append skips the key search that set() makes for each column.
            if (prepared.duplicateNames)
                row.set(names[i], columnValue(statement.getColumn(i)));
            else
                row.append(names[i], columnValue(statement.getColumn(i)));
        }
        rows.append(std::move(row));
    }
    return rows;
}

void appendQuotedIdentifier(QString& text, const QString& name) {
    text += QLatin1Char('"');
    // A quote inside a name is doubled: a"b becomes "a""b".
    if (name.contains(QLatin1Char('"'))) {
        QString inner = name;
        inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        text += inner;
    } else {
        text += name;
    }
    text += QLatin1Char('"');
}

}  // namespace

QString quoteIdentifier(const QString& name) {
    QString quoted;
    quoted.reserve(name.size() + 2);
    appendQuotedIdentifier(quoted, name);
    return quoted;
}

QList<Row> query(StatementCache& statements, const QString& table, const QString& where,
                 const QList<SqlValue>& args, const QString& orderBy, std::optional<qint64> limit) {
    QString text = QStringLiteral("SELECT * FROM ") + quoteIdentifier(table);
    if (!where.isEmpty()) text += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty()) text += QStringLiteral(" ORDER BY ") + orderBy;
    QList<SqlValue> bound = args;
    if (limit) {
        // The limit's placeholder comes last and its value is appended after args, so the ? marks
        // in where keep their positions.
        text += QStringLiteral(" LIMIT ?");
        bound.append(*limit);
    }
    return readAll(prepare(statements, text, bound));
}

QList<Row> query(SQLite::Database& db, const QString& table, const QString& where,
                 const QList<SqlValue>& args, const QString& orderBy, std::optional<qint64> limit) {
    StatementCache statements(db);
    return query(statements, table, where, args, orderBy, limit);
}

QList<Row> rawQuery(SQLite::Database& db, const QString& statementText, const QList<SqlValue>& args) {
    StatementCache statements(db);
    return readAll(prepare(statements, statementText, args));
}

qint64 insert(StatementCache& statements, const QString& table, const Row& values) {
    const QList<Row::Entry>& entries = values.entries();
    QList<SqlValue> args;
    args.reserve(entries.size());
    QString text;
    text.reserve(32 + 24 * entries.size());
    text += QLatin1String("INSERT INTO ");
    appendQuotedIdentifier(text, table);
    // An empty row becomes INSERT ... DEFAULT VALUES, so a row of all defaults can still be
    // inserted.
    if (entries.isEmpty()) {
        text += QLatin1String(" DEFAULT VALUES");
    } else {
        text += QLatin1String(" (");
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (i > 0) text += QLatin1String(", ");
            appendQuotedIdentifier(text, entries[i].first);
            args << entries[i].second;
        }
        text += QLatin1String(") VALUES (");
        // One ? per column, bound in the same order as the column names above.
        for (qsizetype i = 0; i < entries.size(); ++i) text += i > 0 ? QLatin1String(", ?") : QLatin1String("?");
        text += QLatin1Char(')');
    }
    prepare(statements, text, args).statement.exec();
    return statements.database().getLastInsertRowid();
}

qint64 insert(SQLite::Database& db, const QString& table, const Row& values) {
    StatementCache statements(db);
    return insert(statements, table, values);
}

int update(StatementCache& statements, const QString& table, const Row& values, const QString& where,
           const QList<SqlValue>& args) {
    const QList<Row::Entry>& entries = values.entries();
    QList<SqlValue> bound;
    bound.reserve(entries.size() + args.size());
    QString text;
    text.reserve(32 + 24 * entries.size() + where.size());
    text += QLatin1String("UPDATE ");
    appendQuotedIdentifier(text, table);
    text += QLatin1String(" SET ");
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i > 0) text += QLatin1String(", ");
        appendQuotedIdentifier(text, entries[i].first);
        text += QLatin1String(" = ?");
        bound << entries[i].second;
    }
    // The SET values come first and the where arguments after, matching the order of the ? marks
    // in the text.
    bound << args;
    // An empty where updates every row of the table.
    if (!where.isEmpty()) text += QLatin1String(" WHERE ") + where;
    // exec returns the number of rows the statement changed.
    return prepare(statements, text, bound).statement.exec();
}

int update(SQLite::Database& db, const QString& table, const Row& values, const QString& where,
           const QList<SqlValue>& args) {
    StatementCache statements(db);
    return update(statements, table, values, where, args);
}

int remove(StatementCache& statements, const QString& table, const QString& where, const QList<SqlValue>& args) {
    QString text = QStringLiteral("DELETE FROM ") + quoteIdentifier(table);
    // An empty where deletes every row of the table.
    if (!where.isEmpty()) text += QStringLiteral(" WHERE ") + where;
    return prepare(statements, text, args).statement.exec();
}

int remove(SQLite::Database& db, const QString& table, const QString& where, const QList<SqlValue>& args) {
    StatementCache statements(db);
    return remove(statements, table, where, args);
}

}  // namespace sql

}  // namespace dayvane
