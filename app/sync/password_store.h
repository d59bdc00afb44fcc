// The sync account's password in the desktop's keyring (the Secret Service on Linux, through
// QtKeychain), under the service name "Dayvane" and the key SyncAccount::passwordKey().
//
// The password only passes through memory: it is never written to a file, a log line or a command
// line, and the keyring is never replaced by a plain-text fallback.
//
// Thread: any thread with an event loop (the keyring's replies arrive on it); the app calls it on
// the UI thread. Failure: SyncError, kind NoPassword ("The password is not in the keyring") for a
// key without an entry, kind Storage ("The desktop's keyring is not available") when no keyring
// answers or it refuses.
#pragma once

#include "sync_error.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace dayvane::password_store {

inline const QString kServiceName = QStringLiteral("Dayvane");

QCoro::Task<QString> read(QString key);
// Stores `password` for `key`, replacing what was there.
QCoro::Task<void> write(QString key, QString password);
// Removes the entry for `key`; a key without one is not an error.
QCoro::Task<void> remove(QString key);

}  // namespace dayvane::password_store
