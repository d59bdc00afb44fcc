#include "row.h"

QString sqlValueText(const SqlValue& value) {
    struct Visitor {
        QString operator()(std::monostate) const { return QStringLiteral("null"); }
        QString operator()(qint64 v) const { return QString::number(v); }
        QString operator()(double v) const {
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
            for (char c : v) bytes << QString::number(static_cast<unsigned char>(c));
            return QLatin1Char('[') + bytes.join(QStringLiteral(", ")) + QLatin1Char(']');
        }
    };
    return std::visit(Visitor{}, value);
}

void Row::set(const QString& key, SqlValue value) {
    for (Entry& entry : entries_) {
        if (entry.first == key) {
            entry.second = std::move(value);
            return;
        }
    }
    entries_.append({key, std::move(value)});
}

const SqlValue* Row::find(const QString& key) const {
    for (const Entry& entry : entries_)
        if (entry.first == key) return &entry.second;
    return nullptr;
}

QString Row::toText() const {
    QStringList parts;
    parts.reserve(entries_.size());
    for (const Entry& entry : entries_)
        parts << entry.first + QStringLiteral(": ") + sqlValueText(entry.second);
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}
