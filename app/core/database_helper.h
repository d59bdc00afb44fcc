// The appointment store: the one owner of the appointments database.
//
// Owner: the process (instance() is made on first use and lives until exit). It keeps the open
// database in a slot that is filled by the first successful open and never closed.
// Thread: the UI thread. Every operation awaits the SQLite worker and gives the event loop back
// meanwhile; operations may overlap, and the worker runs their statements in the order issued.
// Failure: SQLite errors and unreadable rows in read-backs reach the caller at the co_await.
// A failed open leaves the slot empty, so the next operation tries again. The window query
// skips a row it cannot read (one "[DEBUG DB] " line with its id and the reason) instead of
// failing the whole window; the row stays in the file untouched.
// Diagnostics: "[DEBUG DB] " lines on standard output.
#pragma once

#include "app_database.h"
#include "appointment.h"
#include "local_date_time.h"
#include "write_batch.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace dayvane {

class DatabaseHelper {
public:
    static DatabaseHelper& instance();

    // The open database; the first call opens (and on a new file creates) it.
    QCoro::Task<std::shared_ptr<AppDatabase>> database();

    // Appointments with start <= datum < end, where start is local midnight of startDate's day and
    // end is start + weeks x 604,800 s of elapsed time; ordered by datum, then the hour and minute
    // of wann as numbers; at most `limit` rows after ordering.
    QCoro::Task<QList<Appointment>> getUpcomingAppointments(LocalDateTime startDate, int limit = 100,
                                                            int weeks = 6);
    // What a catch-up at `now` has to look at: every appointment dated before the next local
    // midnight that repeats (repeats > 0) or is not done, of any age, and the done ones from local
    // midnight `keepDoneDays` days back on; in the window's order, without a limit.
    QCoro::Task<QList<Appointment>> getPastAppointments(LocalDateTime now, int keepDoneDays);
    // The appointment stored under `id`, or none.
    QCoro::Task<std::optional<Appointment>> getAppointment(qint64 id);
    // Inserts a's row (its id too, when it has one) and returns the new row id; `a` is unchanged.
    QCoro::Task<qint64> insertAppointment(Appointment a);
    // Writes every column of a's row where id = a.id; returns the rows changed (1 or 0).
    QCoro::Task<int> updateAppointment(Appointment a);
    // Returns the rows deleted.
    QCoro::Task<int> deleteAppointment(qint64 id);
    // Moves a repeating appointment to its next date (recurrence.h) and returns the moved record:
    // a's fields with the new datum, done = 0 and the new id. Its row is replaced: the old row's
    // delete and the new row's insert run in one transaction, so a failure between them leaves
    // the old row as it was. Returns none (nothing stored) when a.repeats is 0. Takes the record by
    // value: the caller's copy never changes, whether the call succeeds or fails.
    // With `notBefore`, the appointment moves to its first occurrence whose appointment time is at
    // or after it (firstRepeatDateFrom), in the same single replacement.
    QCoro::Task<std::optional<Appointment>> tryReschedule(Appointment a,
                                                          std::optional<LocalDateTime> notBefore = std::nullopt);

    // The id that the appointment stored under `id` has now, when a reschedule of this run moved it
    // (following moves of moves); none when it was not moved. A screen that holds a record across
    // a pass (the editor) finds the row as it is now through it.
    std::optional<qint64> movedId(qint64 id) const;

    // Applies a batch's writes (write_batch.h) in one transaction on the worker, committed once,
    // and writes its lines and each write's lines exactly as the calls one at a time would, in
    // the same order. A batch without writes only writes its lines.
    // Failure: a failing write or commit rolls the whole batch back (the file is as before) and
    // raises its error here, after the lines up to and including the failing write's first lines.
    // A row read back whose datum cannot be read raises AppointmentFormatError at its place in the
    // lines; the writes up to it are committed and the rest of the batch is not applied, as one
    // call at a time would have stopped there.
    // A write whose row no longer is what the batch was built from (the editor saved or deleted it
    // meanwhile) is left out: the row keeps the user's change, and one line says so.
    QCoro::Task<void> apply(WriteBatch batch);

    // The absolute path of the database file: "dayvane.db" in the binding's databases folder.
    static QString databaseFile();
    // Opens databaseFile(), schema version 1.
    QCoro::Task<std::shared_ptr<AppDatabase>> _initDB();
    // Creates the appointments table (runs on the worker, inside the opening transaction).
    static void _createDB(SQLite::Database& db, int version);

    static constexpr int kSchemaVersion = 1;
    static const char* const kCreateTableStatement;

    // Lets go of the open database, so the next call opens it through the binding again. The
    // engine calls it when the app stops (the SQLite worker can then finish and end); tests call
    // it to start over with a fresh file. An open still running when close() is called completes
    // for its callers but does not fill the slot.
    void close();
    // Tests only: runs on the worker inside tryReschedule's transaction (and for each reschedule of
    // a batch, inside the batch's), after the old row was deleted and before the new one is
    // inserted; throwing from it rolls the transaction back.
    void setRescheduleFaultForTesting(std::function<void()> fault);

private:
    DatabaseHelper() = default;

    QCoro::Task<void> _logReadBack(std::shared_ptr<AppDatabase> db, qint64 id, const char* rowLabel,
                                   const char* parsedLabel);

    std::shared_ptr<AppDatabase> _database;
    quint64 _closes = 0;  // close() calls so far; an open that saw one does not fill the slot
    std::shared_ptr<std::function<void()>> _rescheduleFault;
    std::map<qint64, qint64> _movedTo;  // old id -> new id, for every reschedule of this run
};

}  // namespace dayvane
