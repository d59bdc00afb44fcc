// Two-way sync of the local calendar with one CalDAV collection (RFC 4791, RFC 6578).
//
// Thread: the calling thread's event loop (network replies and SQLite worker futures are awaited
// on it). SyncRunner runs it on a thread of its own; dayvane-ics on its main thread.
// Failure: SyncError (its kind and the user's sentence); the local calendar is then as the last
// committed step left it, which is always a consistent state that the next sync completes.
#pragma once

#include "app_database.h"
#include "sync_account.h"
#include "sync_error.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>

class QNetworkAccessManager;

namespace dayvane {

struct SyncReport {
    QList<qint64> arrived;    // local ids of appointments made or changed from the server
    QList<qint64> removed;    // local ids deleted because the server deleted them
    int sent = 0;             // creates, edits and deletes sent to the server
    QStringList conflictCopies;  // texts of the appointments kept as conflict copies
    int requests = 0;         // HTTP requests made
};

struct CalendarChoice {
    QUrl url;
    QString displayName;
    bool operator==(const CalendarChoice&) const = default;
};

namespace calendar_sync {

// The calendars for appointments (VEVENT) that `address` leads to: RFC 6764's
// /.well-known/caldav, current-user-principal, calendar-home-set; a calendar address itself
// gives that one calendar.
QCoro::Task<QList<CalendarChoice>> discover(QNetworkAccessManager& network, QUrl address, QString user,
                                            QString password);

// Brings the local calendar in `db` and the account's collection to the same state.
QCoro::Task<SyncReport> run(QNetworkAccessManager& network, std::shared_ptr<AppDatabase> db,
                            SyncAccount account, QString password);

// "Synced: 3 arrived, 1 removed, 2 sent" (", 1 conflict copy" when there were some).
QString reportSummary(const SyncReport& report);

// The text a conflict copy gets: "<text> (conflict copy)" on its first line.
QString conflictCopyText(const QString& text);

}  // namespace calendar_sync

}  // namespace dayvane
