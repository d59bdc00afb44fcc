// The one sync account: which CalDAV calendar the local calendar is kept equal with.
//
// It lives in the side table `syncAccount` of the calendar's own database file (one row), made
// when an account is first set up; a file without an account has no sync tables at all. The
// password is never stored here: it is in the desktop's keyring (password_store.h), found by
// passwordKey().
#pragma once

#include "app_database.h"

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace dayvane {

struct SyncAccount {
    QUrl serverUrl;       // as the user entered it (a server or a calendar address)
    QUrl calendarUrl;     // the chosen collection, ending in "/"
    QString userName;
    QString calendarName; // the collection's display name, for the dialog

    // The keyring entry's key: "<user>@<calendar address>".
    QString passwordKey() const { return userName + QLatin1Char('@') + calendarUrl.toString(); }
    bool operator==(const SyncAccount&) const = default;
};

// How the last sync ended, kept with the account so the dialog can say it after a restart.
struct SyncStatus {
    std::optional<QDateTime> lastSuccess;  // UTC
    QString lastError;                     // the user's sentence; empty after a success
};

namespace sync_account {

// The account stored in `db`, or none (also when the file has no sync tables).
QCoro::Task<std::optional<SyncAccount>> load(std::shared_ptr<AppDatabase> db);
// Stores `account`, making the sync tables first when they are missing. A different calendar or
// user than before starts over: the old link state is dropped (the appointments stay).
QCoro::Task<void> save(std::shared_ptr<AppDatabase> db, SyncAccount account);
// Removes the account and every link; the appointments stay as they are.
QCoro::Task<void> remove(std::shared_ptr<AppDatabase> db);
QCoro::Task<SyncStatus> status(std::shared_ptr<AppDatabase> db);

// Installs the store's row move follower (store_hooks.h) that keeps an appointment's link to its
// server copy across the new id a reschedule gives it. Called once by the app entry before the
// first database operation.
void installRowFollower();

}  // namespace sync_account

}  // namespace dayvane
