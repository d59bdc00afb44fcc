/*
 * Converts an Appointment to and from a database row and builds its local date-time. toMap writes
 * every field under its column name, while fromMap looks each column up, checks the kind of its
 * value and throws AppointmentFormatError naming the column at the first mismatch. The reading
 * helpers share the Column enum and the kColumnNames table. The flag and integer fields are filled
 * through member-pointer tables. Adding a column means extending the enum, the name table, toMap
 * and one of those tables.
 */
#include "appointment.h"

#include <QRegularExpression>

#include <utility>

namespace dayvane {

namespace {

// An absent optional becomes SQL null (std::monostate), not empty text, so a record without a uri
// writes null to its column.
SqlValue optionalText(const std::optional<QString>& value) {
    return value ? SqlValue(*value) : SqlValue(std::monostate{});
}

// The columns in table order: where toMap puts them and where a row read from the table has them.
enum Column : qsizetype {
    // Each value indexes kColumnNames, so the enum and the name table must list the columns in the
    // same order.
    kId, kDatum, kWann, kText, kHasNotification, kBell, kRepeats, kOrigRepeats, kMinutes, kDayOfWeek,
    kDayOfMonth, kWeek, kMonth, kDone, kMusic, kEarly, kUri,
};
const char* const kColumnNames[] = {"id", "datum", "wann", "text", "hasNotification", "bell",
                                    "repeats", "origRepeats", "minutes", "dayOfWeek", "dayOfMonth",
                                    "week", "month", "done", "music", "early", "uri"};

// Looks the column up by name, also passing the position a row read from the table has it at. A
// missing column yields the shared static null, so it reads exactly like a null one, and the
// returned reference outlives the call.
const SqlValue& valueOf(const Row& row, Column column) {
    static const SqlValue null;
    const SqlValue* value = row.find(QLatin1String(kColumnNames[column]), column);
    return value ? *value : null;
}

// Being noreturn lets integerOrZero and textOrNone end without a return statement. The message
// reads, for example, "column minutes: expected an integer, found text".
[[noreturn]] void fail(Column column, const QString& reason) {
    throw AppointmentFormatError(
        QStringLiteral("column %1: %2").arg(QLatin1String(kColumnNames[column]), reason).toStdString());
}

// The indices assume SqlValue's alternatives run null, integer, real, text and then anything else,
// which is reported as a blob.
QString kindName(const SqlValue& value) {
    switch (value.index()) {
        case 0: return QStringLiteral("null");
        case 1: return QStringLiteral("an integer");
        case 2: return QStringLiteral("a real number");
        case 3: return QStringLiteral("text");
        default: return QStringLiteral("a blob");
    }
}

// Only null (read as 0) and integers pass. A real such as 2.0 or the text "2" throws.
qint64 integerOrZero(const Row& row, Column column) {
    const SqlValue& value = valueOf(row, column);
    if (std::holds_alternative<std::monostate>(value)) return 0;
    if (const qint64* n = std::get_if<qint64>(&value)) return *n;
    fail(column, QStringLiteral("expected an integer, found ") + kindName(value));
}

std::optional<QString> textOrNone(const Row& row, Column column) {
    const SqlValue& value = valueOf(row, column);
    if (std::holds_alternative<std::monostate>(value)) return std::nullopt;
    if (const QString* s = std::get_if<QString>(&value)) return *s;
    fail(column, QStringLiteral("expected text, found ") + kindName(value));
}

// Never throws: only the integer 1 counts as true, while null, 0, 2 or the text "1" all give
// false.
bool isOne(const Row& row, Column column) {
    const qint64* n = std::get_if<qint64>(&valueOf(row, column));
    return n && *n == 1;
}

// An optionally signed decimal integer with white space around it; anything else (and a value
// beyond int) counts as 0. ASCII digits and white space only. Runs for every row the store reads,
// so it avoids a regular expression.
int lenientInt(const QString& part) {
    auto isSpace = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v'; };
    qsizetype begin = 0;
    qsizetype end = part.size();
    while (begin < end && isSpace(part[begin])) ++begin;
    while (end > begin && isSpace(part[end - 1])) --end;
    qsizetype digits = begin;
    // A lone sign such as "+" leaves digits equal to end and gives 0.
    if (digits < end && (part[digits] == u'+' || part[digits] == u'-')) ++digits;
    if (digits == end) return 0;
    for (qsizetype i = digits; i < end; ++i)
        if (part[i] < u'0' || part[i] > u'9') return 0;
    bool ok = false;
    // The slice keeps the sign. For example, " -7 " trims to "-7" and gives -7, while
    // "99999999999" makes toInt report failure and gives 0.
    int value = QStringView(part).mid(begin, end - begin).toInt(&ok);
    return ok ? value : 0;
}

// The flag and integer columns and the fields they fill; integers are read (and fail) in this order.
constexpr std::pair<Column, bool Appointment::*> kFlagColumns[] = {
    {kHasNotification, &Appointment::hasNotification}, {kBell, &Appointment::bell}, {kMusic, &Appointment::music}};
constexpr std::pair<Column, qint64 Appointment::*> kIntegerColumns[] = {
    {kRepeats, &Appointment::repeats}, {kOrigRepeats, &Appointment::origRepeats}, {kMinutes, &Appointment::minutes},
    {kDayOfWeek, &Appointment::dayOfWeek}, {kDayOfMonth, &Appointment::dayOfMonth}, {kWeek, &Appointment::week},
    {kMonth, &Appointment::month}, {kDone, &Appointment::done}, {kEarly, &Appointment::early}};

}  // namespace

QString wannText(TimeOfDay time) {
    return QString::number(time.hour) + QLatin1Char(':') + QString::number(time.minute);
}

// The keys are spelled here rather than taken from kColumnNames, so renaming a column means
// changing both. Flags go out as 1 or 0, which is what isOne accepts on the way back.
Row Appointment::toMap() const {
    return Row{
        {QStringLiteral("id"), id ? SqlValue(*id) : SqlValue(std::monostate{})},
        {QStringLiteral("datum"), datum.toIso()},
        {QStringLiteral("wann"), wannText(wann)},
        {QStringLiteral("text"), text},
        {QStringLiteral("hasNotification"), qint64(hasNotification ? 1 : 0)},
        {QStringLiteral("bell"), qint64(bell ? 1 : 0)},
        {QStringLiteral("repeats"), repeats},
        {QStringLiteral("origRepeats"), origRepeats},
        {QStringLiteral("minutes"), minutes},
        {QStringLiteral("dayOfWeek"), dayOfWeek},
        {QStringLiteral("dayOfMonth"), dayOfMonth},
        {QStringLiteral("week"), week},
        {QStringLiteral("month"), month},
        {QStringLiteral("done"), done},
        {QStringLiteral("music"), qint64(music ? 1 : 0)},
        {QStringLiteral("early"), early},
        {QStringLiteral("uri"), optionalText(uri)},
    };
}

// Columns are checked in the order wann, id, datum, text, flags, integers, uri. The first failure
// throws, so no half-filled record is returned.
Appointment Appointment::fromMap(const Row& row) {
    Appointment a;

    // Unlike the other columns, wann goes through sqlValueText rather than a kind check.
    QString wann = sqlValueText(valueOf(row, kWann));
    if (!wann.contains(QLatin1Char(':'))) fail(kWann, QStringLiteral("no ':' in '%1'").arg(wann));
    // The ':' check guarantees at least two parts. For example, "9:5" gives 9 and 5, "9:" gives 9
    // and 0, "9:5:30" ignores the 30, and "ab:cd" gives 0:0 without an error.
    QStringList parts = wann.split(QLatin1Char(':'));
    a.wann = TimeOfDay{lenientInt(parts.value(0)), lenientInt(parts.value(1))};

    // A null id leaves id empty; only an integer sets it.
    const SqlValue& id = valueOf(row, kId);
    if (const qint64* n = std::get_if<qint64>(&id))
        a.id = *n;
    else if (!std::holds_alternative<std::monostate>(id))
        fail(kId, QStringLiteral("expected an integer, found ") + kindName(id));

    // Unlike text and uri, datum may not be null: anything but text throws.
    const QString* datum = std::get_if<QString>(&valueOf(row, kDatum));
    if (!datum) fail(kDatum, QStringLiteral("expected text, found ") + kindName(valueOf(row, kDatum)));
    std::optional<LocalDateTime> parsed = LocalDateTime::parseIso(*datum);
    if (!parsed) fail(kDatum, QStringLiteral("not an ISO 8601 date: '%1'").arg(*datum));
    a.datum = *parsed;

    // A null text reads as an empty string, so toMap writes it back as "" rather than null.
    a.text = textOrNone(row, kText).value_or(QString());
    for (const auto& [column, field] : kFlagColumns) a.*field = isOne(row, column);
    for (const auto& [column, field] : kIntegerColumns) a.*field = integerOrZero(row, column);
    a.uri = textOrNone(row, kUri);
    return a;
}

LocalDateTime Appointment::appointmentTime() const {
    return LocalDateTime::local(datum.year(), datum.month(), datum.day(), wann.hour, wann.minute, 0);
}

}  // namespace dayvane
