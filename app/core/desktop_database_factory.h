// The desktop database factory: one SQLite worker thread for all of its databases, and a
// databases folder relative to the working directory.
//
// The databases folder is ".dayvane/storage/databases" taken against the working directory at
// the first call of databasesPath() (or the first open), then kept as an absolute path for the
// factory's lifetime, whatever the working directory becomes later.
// Owner: the binding's process-wide slot (sqlite_binding.h). Thread: the UI thread.
#pragma once

#include "sqlite_binding.h"

#include <QHash>

class DesktopDatabaseFactory final : public DatabaseFactory {
public:
    static constexpr const char* kRelativeDatabasesPath = ".dayvane/storage/databases";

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

    std::shared_ptr<SqliteWorker> worker_;
    QString databasesPath_;
    QHash<QString, PendingOpen> opens_;
    quint64 nextSerial_ = 1;
};
