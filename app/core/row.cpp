/*
 * Row keeps its entries in one list in insertion order and finds keys by linear search;
 * sqlValueText and toText render values and whole rows as the one-line text that diagnostics
 * print.
 */
#include "row.h"

namespace dayvane {

QString sqlValueText(const SqlValue& value) {
    struct Visitor {
        QString operator()(std::monostate) const { return QStringLiteral("null"); }
        QString operator()(qint64 v) const { return QString::number(v); }
        QString operator()(double v) const {
            // Seventeen significant digits are enough for any double to read back as the same
            // value.
            QString text = QString::number(v, 'g', 17);
            // Doubles that hold a whole number keep a ".0" so they read as doubles in the logs.
            if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
                !text.contains(QLatin1Char('n')))
                text += QStringLiteral(".0");
            return text;
        }
        QString operator()(const QString& v) const { return v; }
        QString operator()(const QByteArray& v) const {
            QStringList bytes;
            // Each byte prints as its unsigned decimal value: bytes 0x01 and 0xFF give "[1, 255]".
            for (char c : v) bytes << QString::number(static_cast<unsigned char>(c));
            return QLatin1Char('[') + bytes.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
    };
    return std::visit(Visitor{}, value);
}

void Row::set(const QString& key, SqlValue value) {
    // Replacing in place keeps the key's first position, and a repeated key never makes a second
    // entry.
    for (Entry& entry : _entries) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    _entries.append({key, std::move(value)});
}

const SqlValue* Row::find(const QString& key) const {
    for (const Entry& entry : _entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

const SqlValue* Row::find(QLatin1String key, qsizetype hint) const {
    // A hint out of range or naming another key falls through to the full scan, so a wrong hint
    // costs only time.
    if (hint >= 0 && hint < _entries.size() && _entries[hint].first == key) return &_entries[hint].second;
    for (const Entry& entry : _entries)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

QString Row::toText() const {
    QString text;
    // A size guess only; the string grows past it when needed.
    text.reserve(16 * _entries.size() + 2);
    text += QLatin1Char('{');
    for (qsizetype i = 0; i < _entries.size(); ++i) {
        if (i > 0) text += QLatin1String(", ");
        text += _entries[i].first;
        text += QLatin1String(": ");
        // Strings go in as they are, the same text sqlValueText would give them.
        if (const QString* string = std::get_if<QString>(&_entries[i].second))
            text += *string;
        else
            text += sqlValueText(_entries[i].second);
    }
    text += QLatin1Char('}');
    return text;
}

}  // namespace dayvane
