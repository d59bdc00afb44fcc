#include "database_helper.h"

#include "appointments_table_sql.h"
#include "log_sink.h"
#include "recurrence.h"
#include "sql_statements.h"
#include "sqlite_binding.h"
#include "store_hooks.h"

#include <QByteArray>
#include <QStringList>
#include <qcoro/qcorofuture.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <exception>
#include <stdexcept>

namespace dayvane {

namespace {

const QString kTable = QString::fromLatin1("appointments");
const QString kById = QString::fromLatin1("id = ?");
const QString kWindow = QString::fromLatin1("datum >= ? AND datum < ?");
const QString kPast = QString::fromLatin1("datum < ? AND (repeats > 0 OR done = 0 OR datum >= ?)");
// datum's fixed ISO form sorts as text; wann ("9:30", "10:0") sorts by hour, then minute, as numbers.
const QString kWindowOrder = QString::fromLatin1(
    "datum ASC, "
    "CAST(substr(wann, 1, instr(wann, ':') - 1) AS INTEGER) ASC, "
    "CAST(substr(wann, instr(wann, ':') + 1) AS INTEGER) ASC");
constexpr qint64 kSecondsPerWeek = 604800;

// Diagnostic lines gathered for one step and written in one go when it goes out of scope (an
// exception on the way out included), so that readers of a pipe see them at once.
class Output {
public:
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { flush(); }

    // A line of the store: "[DEBUG DB] " + line.
    void db(const QString& line) {
        _text += "[DEBUG DB] ";
        _text += line.toUtf8();
        _text += '\n';
    }
    // A whole line as given.
    void whole(const QString& line) {
        _text += line.toUtf8();
        _text += '\n';
    }
    void flush() {
        writeLines(std::string_view(_text.constData(), static_cast<size_t>(_text.size())));
        _text.clear();
    }

private:
    QByteArray _text;
};

void log(const QStringList& lines) {
    Output out;
    for (const QString& line : lines) out.db(line);
}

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

void insertIntent(Output& out, const Row& m) {
    out.db(QString::fromLatin1("insertAppointment - map before insert: ") + m.toText());
    out.db(QString::fromLatin1("insertAppointment - datum value being saved: '") + sqlValueText(columnOf(m, "datum")) +
           QLatin1Char('\''));
}

void logInsertIntent(const Row& m) {
    Output out;
    insertIntent(out, m);
}

void updateIntent(Output& out, const std::optional<qint64>& id, const Row& m) {
    out.db(QString::fromLatin1("updateAppointment - id=") + idText(id) + QString::fromLatin1(", map: ") + m.toText());
    out.db(QString::fromLatin1("updateAppointment - datum value being saved: '") + sqlValueText(columnOf(m, "datum")) +
           QLatin1Char('\''));
}

void insertedLine(Output& out, qint64 id, const QString& text) {
    out.db(QString::fromLatin1("Inserted appointment to DB with id %1: ").arg(id) + text);
}

void updateResultLine(Output& out, int count) {
    out.db(QString::fromLatin1("updateAppointment - result: %1 rows affected").arg(count));
}

// The datum of a row read back, or none when it is not ISO 8601 text.
std::optional<LocalDateTime> readBackDatum(const Row& row) {
    const QString* text = std::get_if<QString>(&columnOf(row, "datum"));
    return text ? LocalDateTime::parseIso(*text) : std::nullopt;
}

// The read-back lines of an insert or update. A datum that cannot be read ends the operation with
// an AppointmentFormatError, after the row's line.
void readBackLines(Output& out, const Row& row, const char* rowLabel, const char* parsedLabel) {
    out.db(QLatin1String(rowLabel) + row.toText());
    std::optional<LocalDateTime> parsed = readBackDatum(row);
    if (!parsed)
        throw AppointmentFormatError(QString::fromLatin1("column datum: not an ISO 8601 date: '%1'")
                                         .arg(sqlValueText(columnOf(row, "datum")))
                                         .toStdString());
    out.db(QLatin1String(parsedLabel) + parsed->toIso() + QString::fromLatin1(", isUtc: ") + flagText(parsed->isUtc()) +
           QString::fromLatin1(", offset: ") + parsed->toLocal().zoneOffsetText());
}

const char* const kInsertedRowLabel = "Read back inserted row: ";
const char* const kInsertedDatumLabel = "Parsed datum from DB: ";
const char* const kUpdatedRowLabel = "Read back updated row: ";
const char* const kUpdatedDatumLabel = "Parsed datum from DB after update: ";

// Logs the rows found and turns them into appointments. One unreadable row must not hide every
// other appointment of the window: it is skipped with a line naming its id and the reason.
QList<Appointment> readWindowRows(const QList<Row>& rows, const char* query = "getUpcomingAppointments") {
    QStringList lines;
    lines.reserve(rows.size() + 1);
    lines << QString::fromLatin1("%1 - found %2 appointments").arg(QLatin1String(query)).arg(rows.size());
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
            lines << QString::fromLatin1("%1 - skipped unreadable row id=").arg(QLatin1String(query)) +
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
        if (oldId) followRowMove(connection, *oldId, id);
        transaction.commit();
        return id;
    });
}

// One write of a batch: an update of the row `id`, or a reschedule that deletes the row `id`
// (when there is one) and inserts `m`.
struct BatchWrite {
    bool reschedule = false;
    Row m;
    std::optional<qint64> id;
    std::optional<Appointment> readAs;  // the row the write was made from, when it must still be so
};

struct BatchResult {
    qint64 value = 0;          // rows changed (update) or the new id (reschedule)
    std::optional<Row> readBack;
    bool skipped = false;      // the row was changed or deleted since it was read: left alone
};

// Whether the row `id` still holds `readAs`. Runs on the worker, inside the batch's transaction.
bool rowIsStill(sql::StatementCache& statements, qint64 id, const Appointment& readAs) {
    const QList<Row> rows = sql::query(statements, kTable, kById, {id});
    if (rows.isEmpty()) return false;
    try {
        return Appointment::fromMap(rows.first()) == readAs;
    } catch (const AppointmentFormatError&) {
        return false;
    }
}

// The results of the writes that ran, in order. `error` is set when a write (the one after the
// last result) or the commit failed; the transaction was then rolled back.
struct BatchOutcome {
    QList<BatchResult> results;
    std::exception_ptr error;
};

// Runs the writes in one transaction on the worker, with each write's read-back, and commits once.
// A read-back whose datum cannot be read ends the batch after that write, which is committed with
// the ones before it: one call at a time, the store would have stopped there too.
QFuture<BatchOutcome> applyWrites(AppDatabase& db, QList<BatchWrite> writes,
                                  std::shared_ptr<std::function<void()>> fault) {
    return db.withConnection([writes = std::move(writes), fault = std::move(fault)](SQLite::Database& connection) {
        BatchOutcome outcome;
        try {
            SQLite::Transaction transaction(connection, SQLite::TransactionBehavior::IMMEDIATE);
            {
                // The writes repeat four statements; each is compiled once for the whole batch.
                sql::StatementCache statements(connection);
                for (const BatchWrite& write : writes) {
                    BatchResult result;
                    std::optional<qint64> readId;
                    if (write.readAs && write.id && !rowIsStill(statements, *write.id, *write.readAs)) {
                        result.skipped = true;
                        outcome.results.append(std::move(result));
                        continue;
                    }
                    if (write.reschedule) {
                        if (write.id) sql::remove(statements, kTable, kById, {*write.id});
                        if (fault && *fault) (*fault)();
                        result.value = sql::insert(statements, kTable, write.m);
                        if (write.id) followRowMove(connection, *write.id, result.value);
                        readId = result.value;
                    } else {
                        const SqlValue id = write.id ? SqlValue(*write.id) : SqlValue(std::monostate{});
                        result.value = sql::update(statements, kTable, write.m, kById, {id});
                        readId = write.id;
                    }
                    if (readId) {
                        const QList<Row> rows = sql::query(statements, kTable, kById, {*readId});
                        if (!rows.isEmpty()) result.readBack = rows.first();
                    }
                    const bool unreadable = result.readBack && !readBackDatum(*result.readBack);
                    outcome.results.append(std::move(result));
                    if (unreadable) break;
                }
            }
            transaction.commit();
        } catch (...) {
            outcome.error = std::current_exception();
        }
        return outcome;
    });
}

}  // namespace

const char* const DatabaseHelper::kCreateTableStatement = kAppointmentsTableSql;

DatabaseHelper& DatabaseHelper::instance() {
    static DatabaseHelper* helper = new DatabaseHelper;  // lives until the process ends
    return *helper;
}

QCoro::Task<std::shared_ptr<AppDatabase>> DatabaseHelper::database() {
    if (_database) co_return _database;
    const quint64 closesBefore = _closes;
    std::shared_ptr<AppDatabase> opened = co_await _initDB();
    // A close() while the open ran lets go of it: the caller gets it, the slot stays empty.
    if (_closes == closesBefore) _database = opened;
    co_return opened;
}

QString DatabaseHelper::databaseFile() { return databaseFactory().databasesPath() + QString::fromLatin1("/dayvane.db"); }

QCoro::Task<std::shared_ptr<AppDatabase>> DatabaseHelper::_initDB() {
    const QString path = databaseFile();
    co_return co_await databaseFactory().openDatabase(path, kSchemaVersion, &DatabaseHelper::_createDB);
}

void DatabaseHelper::_createDB(SQLite::Database& db, int /*version*/) { db.exec(kCreateTableStatement); }

QCoro::Task<QList<Appointment>> DatabaseHelper::getUpcomingAppointments(LocalDateTime startDate, int limit,
                                                                         int weeks) {
    std::shared_ptr<AppDatabase> db = co_await database();
    const LocalDateTime start = startDate.startOfDay();
    const LocalDateTime end = start.addSeconds(qint64(weeks) * kSecondsPerWeek);
    log(QString::fromLatin1("getUpcomingAppointments - startDate param: ") + startDate.toIso(),
        QString::fromLatin1("getUpcomingAppointments - query start: ") + start.toIso() + QString::fromLatin1(", end: ") +
            end.toIso());

    const QList<Row> rows =
        co_await db->query(kTable, kWindow, bound(start.toIso(), end.toIso()), kWindowOrder, qint64(limit));

    co_return readWindowRows(rows);
}

QCoro::Task<QList<Appointment>> DatabaseHelper::getPastAppointments(LocalDateTime now, int keepDoneDays) {
    std::shared_ptr<AppDatabase> db = co_await database();
    const LocalDateTime today = now.startOfDay();
    const LocalDateTime end = LocalDateTime::local(today.year(), today.month(), today.day() + 1);
    const LocalDateTime keepDoneFrom = LocalDateTime::local(today.year(), today.month(), today.day() - keepDoneDays);
    log(QString::fromLatin1("getPastAppointments - now: ") + now.toIso(),
        QString::fromLatin1("getPastAppointments - before: ") + end.toIso() +
            QString::fromLatin1(", done ones from: ") + keepDoneFrom.toIso());
    const QList<Row> rows = co_await db->query(kTable, kPast, bound(end.toIso(), keepDoneFrom.toIso()), kWindowOrder);
    co_return readWindowRows(rows, "getPastAppointments");
}

QCoro::Task<std::optional<Appointment>> DatabaseHelper::getAppointment(qint64 id) {
    std::shared_ptr<AppDatabase> db = co_await database();
    const QList<Row> rows = co_await db->query(kTable, kById, bound(id));
    if (rows.isEmpty()) co_return std::nullopt;
    co_return Appointment::fromMap(rows.first());
}

std::optional<qint64> DatabaseHelper::movedId(qint64 id) const {
    std::optional<qint64> moved;
    // Ids only grow along a chain of moves, so this ends.
    for (auto it = _movedTo.find(id); it != _movedTo.end() && it->second > (moved ? *moved : id);
         it = _movedTo.find(it->second))
        moved = it->second;
    return moved;
}

QCoro::Task<void> DatabaseHelper::_logReadBack(std::shared_ptr<AppDatabase> db, qint64 id, const char* rowLabel,
                                               const char* parsedLabel) {
    const QList<Row> rows = co_await db->query(kTable, kById, bound(id));
    if (rows.isEmpty()) co_return;
    Output out;
    readBackLines(out, rows.first(), rowLabel, parsedLabel);
}

QCoro::Task<qint64> DatabaseHelper::insertAppointment(Appointment a) {
    std::shared_ptr<AppDatabase> db = co_await database();
    const Row m = a.toMap();
    logInsertIntent(m);
    const qint64 id = co_await db->insert(kTable, m);
    {
        Output out;
        insertedLine(out, id, a.text);
    }
    notifyLocalChange();
    co_await _logReadBack(db, id, kInsertedRowLabel, kInsertedDatumLabel);
    co_return id;
}

QCoro::Task<int> DatabaseHelper::updateAppointment(Appointment a) {
    std::shared_ptr<AppDatabase> db = co_await database();
    const Row m = a.toMap();
    {
        Output out;
        updateIntent(out, a.id, m);
    }
    const SqlValue id = a.id ? SqlValue(*a.id) : SqlValue(std::monostate{});
    const int count = co_await db->update(kTable, m, kById, bound(id));
    {
        Output out;
        updateResultLine(out, count);
    }
    if (count > 0) notifyLocalChange();
    if (a.id) co_await _logReadBack(db, *a.id, kUpdatedRowLabel, kUpdatedDatumLabel);
    co_return count;
}

QCoro::Task<int> DatabaseHelper::deleteAppointment(qint64 id) {
    std::shared_ptr<AppDatabase> db = co_await database();
    const int count = co_await db->remove(kTable, kById, bound(id));
    if (count > 0) notifyLocalChange();
    co_return count;
}

QCoro::Task<std::optional<Appointment>> DatabaseHelper::tryReschedule(Appointment a,
                                                                       std::optional<LocalDateTime> notBefore) {
    if (a.repeats == 0) co_return std::nullopt;
    a.datum = notBefore ? firstRepeatDateFrom(a.datum, a.repeats, a.origRepeats, a.wann.hour, a.wann.minute, *notBefore)
                        : nextRepeatDate(a.datum, a.repeats, a.origRepeats);
    a.done = 0;

    std::shared_ptr<AppDatabase> db = co_await database();
    const std::optional<qint64> oldId = a.id;
    a.id.reset();
    const Row m = a.toMap();
    logInsertIntent(m);
    const qint64 newId = co_await replaceRow(*db, m, oldId, _rescheduleFault);
    {
        Output out;
        insertedLine(out, newId, a.text);
    }
    a.id = newId;
    if (oldId) _movedTo[*oldId] = newId;
    co_await _logReadBack(db, newId, kInsertedRowLabel, kInsertedDatumLabel);
    co_return std::move(a);
}

QCoro::Task<void> DatabaseHelper::apply(WriteBatch batch) {
    const QList<WriteBatch::Step>& steps = batch.steps();
    if (!batch.hasWrites()) {
        Output out;
        for (const WriteBatch::Step& step : steps) out.whole(step.line);
        co_return;
    }
    std::shared_ptr<AppDatabase> db = co_await database();

    QList<BatchWrite> writes;
    QList<Row> maps;  // the row of each write step, in step order
    for (const WriteBatch::Step& step : steps) {
        if (step.kind == WriteBatch::Step::Kind::Line) continue;
        const Row m = step.appointment.toMap();
        maps.append(m);
        if (step.kind == WriteBatch::Step::Kind::Update)
            writes.append(BatchWrite{false, m, step.appointment.id, step.readAs});
        else
            writes.append(BatchWrite{true, m, step.oldId, step.readAs});
    }
    const BatchOutcome outcome = co_await applyWrites(*db, std::move(writes), _rescheduleFault);

    // The lines, as the same calls one at a time would have written them.
    Output out;
    qsizetype w = 0;
    for (const WriteBatch::Step& step : steps) {
        if (step.kind == WriteBatch::Step::Kind::Line) {
            out.whole(step.line);
            continue;
        }
        const Row& m = maps[w];
        const bool update = step.kind == WriteBatch::Step::Kind::Update;
        if (update)
            updateIntent(out, step.appointment.id, m);
        else
            insertIntent(out, m);
        if (w == outcome.results.size()) {  // this write failed, and the transaction with it
            if (outcome.error) std::rethrow_exception(outcome.error);
            throw std::logic_error("a batch write ended without a result or an error");
        }
        const BatchResult& result = outcome.results[w];
        if (result.skipped) {
            out.db(QString::fromLatin1("row %1 was changed or deleted meanwhile and is left as it is")
                       .arg(idText(update ? step.appointment.id : step.oldId)));
            ++w;
            continue;
        }
        if (!update && step.oldId) _movedTo[*step.oldId] = result.value;
        if (update) {
            updateResultLine(out, int(result.value));
        } else {
            insertedLine(out, result.value, step.appointment.text);
        }
        if (result.readBack)
            readBackLines(out, *result.readBack, update ? kUpdatedRowLabel : kInsertedRowLabel,
                          update ? kUpdatedDatumLabel : kInsertedDatumLabel);
        ++w;
    }
    if (outcome.error) std::rethrow_exception(outcome.error);  // the commit failed
}

void DatabaseHelper::close() {
    _database.reset();
    _movedTo.clear();
    ++_closes;
}

void DatabaseHelper::setRescheduleFaultForTesting(std::function<void()> fault) {
    _rescheduleFault = fault ? std::make_shared<std::function<void()>>(std::move(fault)) : nullptr;
}

}  // namespace dayvane
