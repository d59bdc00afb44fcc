// Moving appointments between a database file and a calendar file (iCalendar, icalendar_file.h).
//
// Export runs as one job on the SQLite worker with the database's connection. Import reads and
// expands the file on a thread of its own (ICalendarFile::read, which may take seconds for a
// large file) and only then hands the rows to the SQLite worker as one job, so the list, the
// marks, saves and the midnight pass are not held up by the reading. The UI thread only waits.
// - Export reads every row of `appointments` (done ones too) and writes one VEVENT each, in id
//   order. Its UID is "<id>-<file key>@dayvane", where the file key is a random value made once
//   per database file and kept in the side table `icalendarFile`. A rescheduled appointment gets
//   a new id, and so a new UID in the next export: a program that imports both exports sees two
//   events.
// - Import parses the whole file first (nothing is written when it is not a calendar or the
//   import is cancelled), then, in one transaction, inserts one row per new event and records its UID in the side table
//   `icalendarUids` (uid -> appointment id). An event is not new, and is skipped, when its UID is
//   recorded there already (imported before, whatever became of the row since) or is one of this
//   file's own exported UIDs.
// The side tables are made with CREATE TABLE IF NOT EXISTS; the `appointments` table, its rows
// and the schema version are never changed except for the inserted rows.
//
// Thread: call from the UI thread (Clock::now() is read there). Failure: ICalendarError for a
// file that is not a calendar, ICalendarCancelled when the control's cancel flag was set before
// the transaction committed, SQLite errors as SQLite::Exception; all leave the database as it
// was and reach the caller at the co_await.
#pragma once

#include "app_database.h"
#include "appointment.h"
#include "icalendar_file.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

namespace dayvane {

class CalendarTransfer {
public:
    struct ExportResult {
        QByteArray calendar;
        int exported = 0;
        QList<qint64> unreadableIds;  // rows Appointment::fromMap could not read; left out
    };

    struct ImportResult {
        QList<Appointment> added;  // with their new ids, in file order
        int simplified = 0;        // of the added ones
        int alreadyPresent = 0;    // events skipped because their UID was seen before
    };

    static QCoro::Task<ExportResult> exportCalendar(std::shared_ptr<AppDatabase> db);
    // Progress (ImportControl::permille, read from any thread) and cancelling of an import.
    using ImportControl = ICalendarFile::ReadControl;

    static QCoro::Task<ImportResult> importCalendar(std::shared_ptr<AppDatabase> db, QByteArray calendar,
                                                    std::shared_ptr<ImportControl> control = {});

    // "Imported 12 appointments, 2 simplified" (", 3 already there" when some were skipped).
    static QString importSummary(const ImportResult& result);
    // "Exported 12 appointments" (", 1 unreadable row left out" when some were).
    static QString exportSummary(const ExportResult& result);

    // A calendar file's bytes, at most one more than ICalendarFile::kMaxFileBytes (so that a
    // larger file is rejected without reading it all). Throws std::runtime_error naming the file.
    static QByteArray readFile(const QString& path);
    // Replaces `path` with `data` atomically (the old file stays whole until the new one is
    // complete). Throws std::runtime_error naming the file.
    static void writeFile(const QString& path, const QByteArray& data);

    static constexpr const char* kUidTable = "icalendarUids";
    static constexpr const char* kFileTable = "icalendarFile";
};

}  // namespace dayvane
