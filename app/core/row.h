// One database row as the store hands it around: column names mapped to SQLite values, in column
// order. The order is kept because the diagnostic lines print rows and maps in that order.
#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QList>
#include <QString>

#include <utility>
#include <variant>

namespace dayvane {

// A SQLite value: NULL, INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;

// The plain text form used in diagnostics: null as "null", strings without quotes.
QString sqlValueText(const SqlValue& value);

class Row {
public:
    using Entry = std::pair<QString, SqlValue>;

    Row() = default;
    Row(std::initializer_list<Entry> entries) : _entries(entries) {}

    // Appends, or replaces the value of an existing key in place.
    void set(const QString& key, SqlValue value);
    // Appends without looking for the key; for builders that know their keys are distinct.
    void append(const QString& key, SqlValue value) { _entries.append({key, std::move(value)}); }
    void reserve(qsizetype size) { _entries.reserve(size); }
    // nullptr when the key is absent.
    const SqlValue* find(const QString& key) const;
    // The same for a Latin-1 key, looked for first at position `hint` (where a row of a known
    // table has it), then everywhere.
    const SqlValue* find(QLatin1String key, qsizetype hint = 0) const;
    bool contains(const QString& key) const { return find(key) != nullptr; }

    const QList<Entry>& entries() const { return _entries; }
    qsizetype size() const { return _entries.size(); }

    // "{id: 1, datum: 2026-05-02T00:00:00.000, text: null}"
    QString toText() const;

    bool operator==(const Row& other) const = default;

private:
    QList<Entry> _entries;
};

}  // namespace dayvane
