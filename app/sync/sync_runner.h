// Runs calendar_sync on a thread of its own, so that a slow or silent server never holds up the
// screens, a save or a reminder.
//
// Owner: the app (one per process). The thread and its network access live as long as the runner.
// Thread: call from the UI thread; the awaited results arrive there.
// Failure: SyncError at the co_await, as calendar_sync raises it.
#pragma once

#include "calendar_sync.h"

#include <QThread>
#include <qcoro/qcorotask.h>

#include <memory>

namespace dayvane {

class SyncRunner {
public:
    SyncRunner();
    ~SyncRunner();  // waits for a sync still running to stop at its next step
    SyncRunner(const SyncRunner&) = delete;
    SyncRunner& operator=(const SyncRunner&) = delete;

    QCoro::Task<SyncReport> run(std::shared_ptr<AppDatabase> db, SyncAccount account, QString password);
    QCoro::Task<QList<CalendarChoice>> discover(QUrl address, QString user, QString password);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace dayvane
