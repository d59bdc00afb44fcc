/*
 * Runs calendar export and import against the database. Export reads every appointment row in one
 * transaction on the database worker, turns the readable rows into ICalendarFile items whose UIDs
 * combine the id and the file key, and writes the calendar. Import parses the bytes on a detached
 * thread, then inserts the new events on the worker in one IMMEDIATE transaction. It skips
 * recorded UIDs and this file's own UIDs and commits only if no cancel arrived. The public
 * coroutines only start these jobs and await their futures; each job creates the side tables when
 * they are missing.
 */
#include "calendar_transfer.h"

#include "clock.h"
#include "icalendar_file.h"
#include "sql_statements.h"
#include "store_hooks.h"

#include <QFile>
#include <QPromise>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <qcoro/qcorofuture.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <thread>

namespace dayvane {

namespace {

const QString kAppointments = QStringLiteral("appointments");
const QString kUidSuffix = QStringLiteral("@dayvane");

// Safe to run at the start of every job because of IF NOT EXISTS; it runs inside the caller's
// transaction.
void createSideTables(SQLite::Database& db) {
    db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + CalendarTransfer::kUidTable +
            " (\n  uid TEXT PRIMARY KEY NOT NULL,\n  appointmentId INTEGER NOT NULL\n)\n");
    db.exec(std::string("CREATE TABLE IF NOT EXISTS ") + CalendarTransfer::kFileTable +
            " (\n  fileKey TEXT NOT NULL\n)\n");
}

// The file's own key; made (and stored) on first use when `make` is set, else empty when none.
QString fileKey(SQLite::Database& db, bool make) {
    // Only the first row is read; once a key is made the table holds that one.
    SQLite::Statement select(db, std::string("SELECT fileKey FROM ") + CalendarTransfer::kFileTable + " LIMIT 1");
    if (select.executeStep()) return QString::fromStdString(select.getColumn(0).getString());
    if (!make) return {};
    const quint64 random = QRandomGenerator::system()->generate64();
    // 64 random bits as 16 zero-padded lowercase hex digits; for example, 0x1f becomes
    // "000000000000001f".
    const QString key = QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0'));
    SQLite::Statement insert(db, std::string("INSERT INTO ") + CalendarTransfer::kFileTable + " (fileKey) VALUES (?)");
    insert.bind(1, key.toStdString());
    insert.exec();
    return key;
}

// Id 12 with key k gives "12-k@dayvane".
QString exportedUid(qint64 id, const QString& key) { return QStringLiteral("%1-%2").arg(id).arg(key) + kUidSuffix; }

bool isOwnUid(const QString& uid, const QString& key) {
    // An empty key, meaning this file never exported, matches nothing. The dash ties the match to
    // the whole key.
    return !key.isEmpty() && uid.endsWith(QLatin1Char('-') + key + kUidSuffix);
}

CalendarTransfer::ExportResult exportOn(SQLite::Database& db, const QString& zone, const LocalDateTime& stamp) {
    // The table creation, any new key and the read commit together; the conversion to items runs
    // after the commit.
    SQLite::Transaction transaction(db);
    createSideTables(db);
    const QString key = fileKey(db, true);
    const QList<Row> rows = sql::query(db, kAppointments, {}, {}, QStringLiteral("id ASC"));
    transaction.commit();

    CalendarTransfer::ExportResult result;
    QList<ICalendarFile::ExportItem> items;
    items.reserve(rows.size());
    for (const Row& row : rows) {
        try {
            Appointment a = Appointment::fromMap(row);
            // Rows without an id are skipped silently rather than counted as unreadable.
            if (!a.id) continue;
            const QString uid = exportedUid(*a.id, key);
            items.append({std::move(a), uid});
        } catch (const AppointmentFormatError&) {
            const SqlValue* id = row.find(QStringLiteral("id"));
            const qint64* number = id ? std::get_if<qint64>(id) : nullptr;
            // An unreadable row whose id is not an integer is reported as -1.
            result.unreadableIds.append(number ? *number : -1);
        }
    }
    result.exported = int(items.size());
    result.calendar = ICalendarFile::write(items, zone, stamp);
    return result;
}

void throwIfCancelled(const CalendarTransfer::ImportControl& control) {
    if (control.cancelled.load()) throw ICalendarCancelled();
}

CalendarTransfer::ImportResult importOn(SQLite::Database& db, const QList<ICalendarFile::ImportedEvent>& events,
                                        const CalendarTransfer::ImportControl& control) {
    // A cancel that arrived during the read throws before any transaction opens.
    throwIfCancelled(control);
    CalendarTransfer::ImportResult result;
    // IMMEDIATE takes the write lock at once, so no other writer can slip in between a UID check
    // and its insert.
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    createSideTables(db);
    // Import never makes a key, so a file that never exported keeps none and isOwnUid matches
    // nothing.
    const QString key = fileKey(db, false);
    SQLite::Statement known(db, std::string("SELECT 1 FROM ") + CalendarTransfer::kUidTable + " WHERE uid = ?");
    SQLite::Statement record(db, std::string("INSERT INTO ") + CalendarTransfer::kUidTable +
                                     " (uid, appointmentId) VALUES (?, ?)");
    sql::StatementCache statements(db);  // one insert statement for all the rows
    for (const ICalendarFile::ImportedEvent& event : events) {
        const std::string uid = event.uid.toStdString();
        known.reset();
        known.bind(1, uid);
        // A UID that appears twice in one file is caught at its second occurrence, because the
        // first occurrence's record runs earlier in the same transaction.
        if (isOwnUid(event.uid, key) || known.executeStep()) {
            ++result.alreadyPresent;
            continue;
        }
        Appointment a = event.appointment;
        // The new id is kept in the returned copy and recorded against the UID below.
        a.id = sql::insert(statements, kAppointments, a.toMap());
        record.reset();
        record.bind(1, uid);
        record.bind(2, static_cast<int64_t>(*a.id));
        record.exec();
        if (event.simplified) ++result.simplified;
        result.added.append(std::move(a));
    }
    // A cancel that arrives while the rows go in still leaves the database as it was.
    throwIfCancelled(control);
    // Any throw before this line leaves the transaction uncommitted, and SQLiteCpp rolls it back
    // when the Transaction is destroyed.
    transaction.commit();
    return result;
}

// The worker jobs are made outside the coroutines: GCC 12 destroys a lambda temporary in a
// co_await expression twice.
QFuture<CalendarTransfer::ExportResult> startExport(AppDatabase& db, QString zone, LocalDateTime stamp) {
    // zone and stamp are captured by value because the job runs on the worker after this function
    // returns.
    return db.withConnection([zone = std::move(zone), stamp](SQLite::Database& connection) {
        return exportOn(connection, zone, stamp);
    });
}

// Reads the file on a thread of its own; the thread ends with the read (a cancel ends it early).
QFuture<QList<ICalendarFile::ImportedEvent>> startRead(QByteArray calendar, LocalDateTime now,
                                                       std::shared_ptr<CalendarTransfer::ImportControl> control) {
    using Events = QList<ICalendarFile::ImportedEvent>;
    // Shared ownership keeps the promise alive until the detached thread finishes, even if the
    // caller drops the future.
    auto promise = std::make_shared<QPromise<Events>>();
    QFuture<Events> future = promise->future();
    promise->start();
    std::thread([promise, calendar = std::move(calendar), now, control = std::move(control)] {
        try {
            promise->addResult(ICalendarFile::read(calendar, now, control.get()));
        } catch (...) {
            // The stored exception is rethrown at the caller's co_await, such as an ICalendarError
            // or ICalendarCancelled from the read.
            promise->setException(std::current_exception());
        }
        promise->finish();
    }).detach();
    return future;
}

QFuture<CalendarTransfer::ImportResult> startImport(AppDatabase& db, QList<ICalendarFile::ImportedEvent> events,
                                                    std::shared_ptr<CalendarTransfer::ImportControl> control) {
    return db.withConnection([events = std::move(events), control = std::move(control)](SQLite::Database& connection) {
        return importOn(connection, events, *control);
    });
}

}  // namespace

QCoro::Task<CalendarTransfer::ExportResult> CalendarTransfer::exportCalendar(std::shared_ptr<AppDatabase> db) {
    // The zone and the time are read on the calling thread before the job starts.
    QFuture<ExportResult> job = startExport(*db, ICalendarFile::systemZoneId(), Clock::now());
    co_return co_await job;
}

QCoro::Task<CalendarTransfer::ImportResult> CalendarTransfer::importCalendar(std::shared_ptr<AppDatabase> db,
                                                                             QByteArray calendar,
                                                                             std::shared_ptr<ImportControl> control) {
    // A default control gives the read and the insert the same cancel path, but nothing outside
    // holds it.
    if (!control) control = std::make_shared<ImportControl>();
    QFuture<QList<ICalendarFile::ImportedEvent>> read = startRead(std::move(calendar), Clock::now(), control);
    QList<ICalendarFile::ImportedEvent> events = co_await read;
    QFuture<ImportResult> job = startImport(*db, std::move(events), std::move(control));
    ImportResult result = co_await job;
    // Only an import that added rows announces a change; one whose events were all known changes
    // nothing.
    if (!result.added.isEmpty()) notifyLocalChange();
    co_return result;
}

QString CalendarTransfer::importSummary(const ImportResult& result) {
    const qsizetype count = result.added.size();
    // For example, 1 added, 0 simplified and 2 skipped gives "Imported 1 appointment, 0
    // simplified, 2 already there".
    QString text = QStringLiteral("Imported %1 appointment%2, %3 simplified")
                       .arg(count)
                       .arg(count == 1 ? QString() : QStringLiteral("s"))
                       .arg(result.simplified);
    if (result.alreadyPresent > 0) text += QStringLiteral(", %1 already there").arg(result.alreadyPresent);
    return text;
}

QString CalendarTransfer::exportSummary(const ExportResult& result) {
    QString text = QStringLiteral("Exported %1 appointment%2")
                       .arg(result.exported)
                       .arg(result.exported == 1 ? QString() : QStringLiteral("s"));
    if (!result.unreadableIds.isEmpty())
        text += QStringLiteral(", %1 unreadable row%2 left out")
                    .arg(result.unreadableIds.size())
                    .arg(result.unreadableIds.size() == 1 ? QString() : QStringLiteral("s"));
    return text;
}

QByteArray CalendarTransfer::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    // Reading stops at one byte past the limit, whatever the file's size; rejecting the oversized
    // data is left to the reader.
    QByteArray data = file.read(ICalendarFile::kMaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    return data;
}

void CalendarTransfer::writeFile(const QString& path, const QByteArray& data) {
    QSaveFile file(path);
    // A failure at open, a short write or a failed commit throws; without a commit QSaveFile
    // discards its temporary file, so the old file stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
}

}  // namespace dayvane
