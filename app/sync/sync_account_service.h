// What the settings dialog does with the sync account, behind one seam: the app entry installs
// the real service (the store, the keyring, SyncRunner, the scheduler); dialog tests install a fake.
//
// Thread: the UI thread; the tasks complete there. Failure: SyncError at the co_await (storage
// problems arrive as the store's own errors).
#pragma once

#include "calendar_sync.h"
#include "scoped_slot.h"
#include "sync_account.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

namespace dayvane {

class SyncAccountService {
public:
    virtual ~SyncAccountService() = default;
    // The stored account, or none.
    virtual QCoro::Task<std::optional<SyncAccount>> load() = 0;
    // The calendars that `address` leads to (SyncRunner::discover, off the UI thread).
    virtual QCoro::Task<QList<CalendarChoice>> discover(QUrl address, QString user, QString password) = 0;
    // Stores the account and its password (in the keyring), then lets the scheduler sync.
    virtual QCoro::Task<void> save(SyncAccount account, QString password) = 0;
    // Removes the stored account and its password; the appointments stay.
    virtual QCoro::Task<void> remove() = 0;

    // The installed service; nullptr until one is installed. Not owned.
    static SyncAccountService* instance();
    static SyncAccountService* install(SyncAccountService* service);
};

using ScopedSyncAccountService = ScopedSlot<SyncAccountService*, &SyncAccountService::install>;

}  // namespace dayvane
