#include "desktop_database_factory.h"

#include "storage_failure.h"

#include <QDir>
#include <QFileInfo>
#include <qcoro/qcorofuture.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>

#include <filesystem>
#include <stdexcept>

namespace dayvane {

namespace {

const QString kMemory = QStringLiteral(":memory:");

// Runs on the worker: opens, brings the schema version up, and closes again on any failure.
std::unique_ptr<SQLite::Database> openConnection(const QString& path, int version,
                                                 const DatabaseCreateStep& onCreate) {
    if (path != kMemory) {
        std::filesystem::path folder = std::filesystem::path(path.toStdString()).parent_path();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) throw DatabaseFolderError(QString::fromStdString(folder.string()), error);
    }
    // Only the worker thread uses the connection, so SQLite's per-call locking is not needed.
    auto db = std::make_unique<SQLite::Database>(path.toStdString(),
                                                 SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    // Before the first read: even reading the user version needs a lock another process may hold.
    db->setBusyTimeout(DesktopDatabaseFactory::kBusyTimeoutMs);
    if (db->execAndGet("PRAGMA user_version").getInt() != version) {
        SQLite::Transaction transaction(*db, SQLite::TransactionBehavior::EXCLUSIVE);
        // Read again under the lock: another process may have created the file meanwhile.
        int current = db->execAndGet("PRAGMA user_version").getInt();
        if (current != version) {
            if (current == 0 && onCreate) onCreate(*db, version);
            db->exec("PRAGMA user_version = " + std::to_string(version));
        }
        transaction.commit();
    }
    return db;  // on any exception above, the transaction rolls back and the connection closes
}

// Queues the open on the worker. The job holds the worker weakly: the factory's destruction must
// not wait on a worker kept alive by its own queue.
QFuture<std::shared_ptr<AppDatabase>> startOpen(const std::shared_ptr<SqliteWorker>& worker, QString path,
                                                int version, DatabaseCreateStep onCreate) {
    std::weak_ptr<SqliteWorker> weakWorker = worker;
    return worker->run([path = std::move(path), version, onCreate = std::move(onCreate), weakWorker]() {
        std::shared_ptr<SqliteWorker> owner = weakWorker.lock();
        if (!owner) throw std::logic_error("the database factory was destroyed during an open");
        return std::make_shared<AppDatabase>(path, owner, openConnection(path, version, onCreate));
    });
}

}  // namespace

DesktopDatabaseFactory::DesktopDatabaseFactory()
    : _worker(std::make_shared<SqliteWorker>()), _openTable(std::make_shared<OpenTable>()) {}

DesktopDatabaseFactory::~DesktopDatabaseFactory() = default;

QString DesktopDatabaseFactory::databasesPath() {
    if (_databasesPath.isEmpty())
        _databasesPath = QDir::cleanPath(QDir::current().absoluteFilePath(QLatin1String(kRelativeDatabasesPath)));
    return _databasesPath;
}

QCoro::Task<std::shared_ptr<AppDatabase>> DesktopDatabaseFactory::openDatabase(QString path, int version,
                                                                               DatabaseCreateStep onCreate) {
    if (path != kMemory && QFileInfo(path).isRelative())
        path = QDir::cleanPath(QDir(databasesPath()).absoluteFilePath(path));

    // Only locals from here on: after the co_await, `this` may be gone.
    const std::shared_ptr<OpenTable> table = _openTable;
    PendingOpen pending;
    auto found = table->opens.constFind(path);
    if (found != table->opens.constEnd()) {
        pending = found.value();
    } else {
        pending.serial = table->nextSerial++;
        pending.future = startOpen(_worker, path, version, std::move(onCreate));
        table->opens.insert(path, pending);
    }

    try {
        co_return co_await pending.future;
    } catch (...) {
        auto current = table->opens.constFind(path);
        if (current != table->opens.constEnd() && current.value().serial == pending.serial) table->opens.remove(path);
        throw;
    }
}

}  // namespace dayvane
