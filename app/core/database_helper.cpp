#include "database_helper.h"

#include "recurrence.h"
#include "sql_statements.h"
#include "sqlite_binding.h"

#include <QByteArray>
#include <QStringList>
#include <qcoro/qcorofuture.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <cstdio>

namespace {

const QString kTable = QString::fromLatin1("appointments");
const QString kById = QString::fromLatin1("id = ?");
const QString kWindow = QString::fromLatin1("datum >= ? AND datum < ?");
// datum's fixed ISO form sorts as text; wann ("9:30", "10:0") sorts by hour, then minute, as numbers.
const QString kWindowOrder = QString::fromLatin1(
    "datum ASC, "
    "CAST(substr(wann, 1, instr(wann, ':') - 1) AS INTEGER) ASC, "
    "CAST(substr(wann, instr(wann, ':') + 1) AS INTEGER) ASC");
constexpr qint64 kSecondsPerWeek = 604800;

// Writes the lines with the store's prefix in one go and flushes, so that readers of a pipe see
// them at once.
void log(const QStringList& lines) {
    QByteArray text;
    for (const QString& line : lines) {
        text += "[DEBUG DB] ";
        text += line.toUtf8();
        text += '\n';
    }
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
}

void log(const QString& line) { log(QStringList{line}); }
void log(const QString& first, const QString& second) { log(QStringList{first, second}); }

// Bound values for a statement. Built outside coroutine bodies: GCC 12 cannot keep the array of
// an initializer list in a coroutine frame.
template <typename... Values>
QList<SqlValue> bound(Values... values) {
    return QList<SqlValue>{SqlValue(values)...};
}

QString flagText(bool value) { return value ? QString::fromLatin1("true") : QString::fromLatin1("false"); }

QString idText(const std::optional<qint64>& id) { return id ? QString::number(*id) : QString::fromLatin1("null"); }

const SqlValue& columnOf(const Row& row, const char* key) {
    static const SqlValue null;
    const SqlValue* value = row.find(QLatin1String(key));
    return value ? *value : null;
}

void logInsertIntent(const Row& m) {
    log({QString::fromLatin1("insertAppointment - map before insert: ") + m.toText(),
         QString::fromLatin1("insertAppointment - datum value being saved: '") + sqlValueText(columnOf(m, "datum")) +
             QLatin1Char('\'')});
}

// Logs the rows found and turns them into appointments. One unreadable row must not hide every
// other appointment of the window: it is skipped with a line naming its id and the reason.
QList<Appointment> readWindowRows(const QList<Row>& rows) {
    QStringList lines;
    lines.reserve(rows.size() + 1);
    lines << QString::fromLatin1("getUpcomingAppointments - found %1 appointments").arg(rows.size());
    for (const Row& row : rows) {
        lines << QString::fromLatin1("  - id=") + sqlValueText(columnOf(row, "id")) + QString::fromLatin1(", datum='") +
                     sqlValueText(columnOf(row, "datum")) + QString::fromLatin1("', text='") +
                     sqlValueText(columnOf(row, "text")) + QLatin1Char('\'');
    }
    QList<Appointment> appointments;
    appointments.reserve(rows.size());
    for (const Row& row : rows) {
        try {
            appointments.append(Appointment::fromMap(row));
        } catch (const AppointmentFormatError& error) {
            lines << QString::fromLatin1("getUpcomingAppointments - skipped unreadable row id=") +
                         sqlValueText(columnOf(row, "id")) + QString::fromLatin1(": ") + QString::fromUtf8(error.what());
        }
    }
    log(lines);
    return appointments;
}

// Deletes the row `oldId` (when there is one) and inserts `m`, in one transaction on the worker:
// a failure in between must not lose the appointment. `fault` is the tests' injection point.
QFuture<qint64> replaceRow(AppDatabase& db, Row m, std::optional<qint64> oldId,
                           std::shared_ptr<std::function<void()>> fault) {
    return db.withConnection([m = std::move(m), oldId, fault = std::move(fault)](SQLite::Database& connection) {
        SQLite::Transaction transaction(connection, SQLite::TransactionBehavior::IMMEDIATE);
        if (oldId) sql::remove(connection, kTable, kById, {*oldId});
        if (fault && *fault) (*fault)();
        const qint64 id = sql::insert(connection, kTable, m);
        transaction.commit();
        return id;
    });
}

}  // namespace

const char* const DatabaseHelper::kCreateTableStatement =
    "CREATE TABLE appointments (\n"
    "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "  datum TEXT NOT NULL,\n"
    "  wann TEXT NOT NULL,\n"
    "  text TEXT,\n"
    "  hasNotification INTEGER,\n"
    "  bell INTEGER,\n"
    "  repeats INTEGER,\n"
    "  origRepeats INTEGER,\n"
    "  minutes INTEGER,\n"
    "  dayOfWeek INTEGER,\n"
    "  dayOfMonth INTEGER,\n"
    "  week INTEGER,\n"
    "  month INTEGER,\n"
    "  done INTEGER,\n"
    "  music INTEGER,\n"
    "  early INTEGER,\n"
    "  uri TEXT\n"
    ")\n";

DatabaseHelper& DatabaseHelper::instance() {
    static DatabaseHelper* helper = new DatabaseHelper;  // lives until the process ends
    return *helper;
}

QCoro::Task<std::shared_ptr<AppDatabase>> DatabaseHelper::database() {
    if (database_) co_return database_;
    std::shared_ptr<AppDatabase> opened = co_await _initDB();
    database_ = opened;
    co_return opened;
}

QCoro::Task<std::shared_ptr<AppDatabase>> DatabaseHelper::_initDB() {
    DatabaseFactory& factory = databaseFactory();
    const QString path = factory.databasesPath() + QString::fromLatin1("/dayvane.db");
    co_return co_await factory.openDatabase(path, kSchemaVersion, &DatabaseHelper::_createDB);
}

void DatabaseHelper::_createDB(SQLite::Database& db, int /*version*/) { db.exec(kCreateTableStatement); }

QCoro::Task<QList<Appointment>> DatabaseHelper::getUpcomingAppointments(LocalDateTime startDate, int limit,
                                                                         int weeks) {
    std::shared_ptr<AppDatabase> db = co_await database();
    const LocalDateTime start = LocalDateTime::local(startDate.year(), startDate.month(), startDate.day());
    const LocalDateTime end = start.addSeconds(qint64(weeks) * kSecondsPerWeek);
    log(QString::fromLatin1("getUpcomingAppointments - startDate param: ") + startDate.toIso(),
        QString::fromLatin1("getUpcomingAppointments - query start: ") + start.toIso() + QString::fromLatin1(", end: ") +
            end.toIso());

    const QList<Row> rows =
        co_await db->query(kTable, kWindow, bound(start.toIso(), end.toIso()), kWindowOrder, qint64(limit));

    co_return readWindowRows(rows);
}

QCoro::Task<void> DatabaseHelper::_logReadBack(std::shared_ptr<AppDatabase> db, qint64 id, const char* rowLabel,
                                               const char* parsedLabel) {
    const QList<Row> rows = co_await db->query(kTable, kById, bound(id));
    if (rows.isEmpty()) co_return;
    const Row& row = rows.first();
    log(QLatin1String(rowLabel) + row.toText());
    const SqlValue& datum = columnOf(row, "datum");
    const QString* text = std::get_if<QString>(&datum);
    std::optional<LocalDateTime> parsed = text ? LocalDateTime::parseIso(*text) : std::nullopt;
    if (!parsed)
        throw AppointmentFormatError(
            QString::fromLatin1("column datum: not an ISO 8601 date: '%1'").arg(sqlValueText(datum)).toStdString());
    log(QLatin1String(parsedLabel) + parsed->toIso() + QString::fromLatin1(", isUtc: ") + flagText(parsed->isUtc()) +
        QString::fromLatin1(", offset: ") + parsed->toLocal().zoneOffsetText());
}

QCoro::Task<qint64> DatabaseHelper::insertAppointment(Appointment a) {
    std::shared_ptr<AppDatabase> db = co_await database();
    const Row m = a.toMap();
    logInsertIntent(m);
    const qint64 id = co_await db->insert(kTable, m);
    log(QString::fromLatin1("Inserted appointment to DB with id %1: ").arg(id) + a.text);
    co_await _logReadBack(db, id, "Read back inserted row: ", "Parsed datum from DB: ");
    co_return id;
}

QCoro::Task<int> DatabaseHelper::updateAppointment(Appointment a) {
    std::shared_ptr<AppDatabase> db = co_await database();
    const Row m = a.toMap();
    log(QString::fromLatin1("updateAppointment - id=") + idText(a.id) + QString::fromLatin1(", map: ") + m.toText(),
        QString::fromLatin1("updateAppointment - datum value being saved: '") + sqlValueText(columnOf(m, "datum")) +
            QLatin1Char('\''));
    const SqlValue id = a.id ? SqlValue(*a.id) : SqlValue(std::monostate{});
    const int count = co_await db->update(kTable, m, kById, bound(id));
    log(QString::fromLatin1("updateAppointment - result: %1 rows affected").arg(count));
    if (a.id)
        co_await _logReadBack(db, *a.id, "Read back updated row: ", "Parsed datum from DB after update: ");
    co_return count;
}

QCoro::Task<int> DatabaseHelper::deleteAppointment(qint64 id) {
    std::shared_ptr<AppDatabase> db = co_await database();
    co_return co_await db->remove(kTable, kById, bound(id));
}

QCoro::Task<Appointment*> DatabaseHelper::tryReschedule(Appointment& a) {
    if (a.repeats == 0) co_return nullptr;
    a.datum = nextRepeatDate(a.datum, a.repeats, a.origRepeats);
    a.done = 0;

    std::shared_ptr<AppDatabase> db = co_await database();
    const std::optional<qint64> oldId = a.id;
    a.id.reset();
    const Row m = a.toMap();
    logInsertIntent(m);
    const qint64 newId = co_await replaceRow(*db, m, oldId, rescheduleFault_);
    log(QString::fromLatin1("Inserted appointment to DB with id %1: ").arg(newId) + a.text);
    a.id = newId;
    co_await _logReadBack(db, newId, "Read back inserted row: ", "Parsed datum from DB: ");
    co_return &a;
}

void DatabaseHelper::close() { database_.reset(); }

void DatabaseHelper::setRescheduleFaultForTesting(std::function<void()> fault) {
    rescheduleFault_ = fault ? std::make_shared<std::function<void()>>(std::move(fault)) : nullptr;
}
