#include "sql_statements.h"

#include <QSet>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <sqlite3.h>

namespace sql {
namespace {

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

SQLite::Statement prepare(SQLite::Database& db, const QString& text, const QList<SqlValue>& args) {
    SQLite::Statement statement(db, text.toStdString());
    int index = 1;
    for (const SqlValue& value : args) bindValue(statement, index++, value);
    return statement;
}

SqlValue columnValue(const SQLite::Column& column) {
    switch (column.getType()) {
        case SQLITE_INTEGER: return qint64(column.getInt64());
        case SQLITE_FLOAT: return column.getDouble();
        case SQLITE_TEXT: {
            const char* text = column.getText();
            return QString::fromUtf8(text, column.getBytes());
        }
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(column.getBlob()), column.getBytes());
        default: return std::monostate{};
    }
}

QList<Row> readAll(SQLite::Statement& statement) {
    QList<Row> rows;
    const int columns = statement.getColumnCount();
    QList<QString> names;
    names.reserve(columns);
    for (int i = 0; i < columns; ++i) names.append(QString::fromUtf8(statement.getColumnName(i)));
    const bool duplicateNames = QSet<QString>(names.begin(), names.end()).size() != names.size();
    while (statement.executeStep()) {
        Row row;
        row.reserve(columns);
        // SQLite may repeat a column name (a join); set() keeps the first position, as a map would.
        for (int i = 0; i < columns; ++i) {
            if (duplicateNames)
                row.set(names[i], columnValue(statement.getColumn(i)));
            else
                row.append(names[i], columnValue(statement.getColumn(i)));
        }
        rows.append(std::move(row));
    }
    return rows;
}

}  // namespace

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QList<Row> query(SQLite::Database& db, const QString& table, const QString& where,
                 const QList<SqlValue>& args, const QString& orderBy, std::optional<qint64> limit) {
    QString text = QStringLiteral("SELECT * FROM ") + quoteIdentifier(table);
    if (!where.isEmpty()) text += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty()) text += QStringLiteral(" ORDER BY ") + orderBy;
    QList<SqlValue> bound = args;
    if (limit) {
        text += QStringLiteral(" LIMIT ?");
        bound.append(*limit);
    }
    SQLite::Statement statement = prepare(db, text, bound);
    return readAll(statement);
}

QList<Row> rawQuery(SQLite::Database& db, const QString& statementText, const QList<SqlValue>& args) {
    SQLite::Statement statement = prepare(db, statementText, args);
    return readAll(statement);
}

qint64 insert(SQLite::Database& db, const QString& table, const Row& values) {
    QStringList columns;
    QStringList placeholders;
    QList<SqlValue> args;
    for (const Row::Entry& entry : values.entries()) {
        columns << quoteIdentifier(entry.first);
        placeholders << QStringLiteral("?");
        args << entry.second;
    }
    QString text = QStringLiteral("INSERT INTO ") + quoteIdentifier(table);
    if (columns.isEmpty())
        text += QStringLiteral(" DEFAULT VALUES");
    else
        text += QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                placeholders.join(QStringLiteral(", ")) + QLatin1Char(')');
    SQLite::Statement statement = prepare(db, text, args);
    statement.exec();
    return db.getLastInsertRowid();
}

int update(SQLite::Database& db, const QString& table, const Row& values, const QString& where,
           const QList<SqlValue>& args) {
    QStringList assignments;
    QList<SqlValue> bound;
    for (const Row::Entry& entry : values.entries()) {
        assignments << quoteIdentifier(entry.first) + QStringLiteral(" = ?");
        bound << entry.second;
    }
    bound << args;
    QString text = QStringLiteral("UPDATE ") + quoteIdentifier(table) + QStringLiteral(" SET ") +
                   assignments.join(QStringLiteral(", "));
    if (!where.isEmpty()) text += QStringLiteral(" WHERE ") + where;
    SQLite::Statement statement = prepare(db, text, bound);
    return statement.exec();
}

int remove(SQLite::Database& db, const QString& table, const QString& where, const QList<SqlValue>& args) {
    QString text = QStringLiteral("DELETE FROM ") + quoteIdentifier(table);
    if (!where.isEmpty()) text += QStringLiteral(" WHERE ") + where;
    SQLite::Statement statement = prepare(db, text, args);
    return statement.exec();
}

}  // namespace sql
