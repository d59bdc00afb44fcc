// The desktop database factory: one SQLite worker thread for all of its databases, and a
// databases folder relative to the working directory.
//
// The databases folder is ".dayvane/storage/databases" taken against the working directory at
// the first call of databasesPath() (or the first open), then kept as an absolute path for the
// factory's lifetime, whatever the working directory becomes later.
// Owner: the binding's process-wide slot (sqlite_binding.h). Thread: the UI thread.
// The factory may be destroyed while an open is in flight: that open then fails (or completes)
// at its co_await as usual, and touches nothing of the destroyed factory.
//
// Every connection waits up to kBusyTimeoutMs for a lock that another connection to the same file
// holds (another process: dayvane-ics importing while the program runs) before a statement fails
// with "database is locked".
#pragma once

#include "sqlite_binding.h"

#include <QHash>

namespace dayvane {

class DesktopDatabaseFactory final : public DatabaseFactory {
public:
    static constexpr const char* kRelativeDatabasesPath = ".dayvane/storage/databases";
    static constexpr int kBusyTimeoutMs = 5000;

    DesktopDatabaseFactory();
    ~DesktopDatabaseFactory() override;

    QString databasesPath() override;
    QCoro::Task<std::shared_ptr<AppDatabase>> openDatabase(QString path, int version,
                                                           DatabaseCreateStep onCreate) override;

private:
    struct PendingOpen {
        QFuture<std::shared_ptr<AppDatabase>> future;
        quint64 serial = 0;
    };
    // The opens in flight or done, by path. Shared with every openDatabase coroutine, which may
    // resume after the factory is gone (the binding's slot can be emptied during an open) and
    // must still find it to forget a failed open.
    struct OpenTable {
        QHash<QString, PendingOpen> opens;
        quint64 nextSerial = 1;
    };

    std::shared_ptr<SqliteWorker> _worker;
    QString _databasesPath;
    std::shared_ptr<OpenTable> _openTable;
};

}  // namespace dayvane
