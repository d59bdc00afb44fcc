// The SQLite binding's process-wide parts: the warm-up, the default database factory and its
// installation. The entry sequence calls warmUpSqlite() and then installDesktopDatabaseFactory()
// before anything opens a database; the store reaches SQLite only through databaseFactory().
//
// Thread: the UI thread.
#pragma once

#include "app_database.h"
#include "scoped_slot.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace dayvane {

// Runs on the worker inside the opening transaction of a new file: (connection, version).
using DatabaseCreateStep = std::function<void(SQLite::Database&, int)>;

// Opens databases whose statements run on a background worker.
class DatabaseFactory {
public:
    virtual ~DatabaseFactory() = default;

    // The absolute folder that relative database paths are taken against.
    virtual QString databasesPath() = 0;

    // Opens `path` (relative paths are taken against databasesPath(); ":memory:" is an in-memory
    // database) for reading and writing, creating the file and its missing folders. When SQLite's
    // user version differs from `version`, one exclusive transaction runs `onCreate` (only when the
    // version is 0, i.e. a new file) and sets the user version to `version`.
    // One open database per path: an open of a path that is open, or being opened, waits for that
    // open and returns the same database. A failed open closes what it opened, raises its error at
    // the co_await, and is forgotten, so the next open tries again.
    virtual QCoro::Task<std::shared_ptr<AppDatabase>> openDatabase(QString path, int version,
                                                                   DatabaseCreateStep onCreate) = 0;
};

// Opens and closes an in-memory database on the calling thread, so the native library is loaded
// and its entry points resolved there. Throws SQLite::Exception when SQLite cannot be used.
void warmUpSqlite();

// Makes a new desktop factory (worker-backed, databases folder ".dayvane/storage/databases" below
// the working directory) the process-wide default.
void installDesktopDatabaseFactory();

// Replaces the process-wide factory (nullptr uninstalls) and returns the previous one.
std::shared_ptr<DatabaseFactory> installDatabaseFactory(std::shared_ptr<DatabaseFactory> factory);
// Installs a factory for the lifetime of the guard and restores the previous one afterwards; the
// guard's factory is released then (unless someone else still holds it).
using ScopedDatabaseFactory = ScopedSlot<std::shared_ptr<DatabaseFactory>, &installDatabaseFactory>;

// The installed factory. Throws std::logic_error when none is installed.
DatabaseFactory& databaseFactory();

}  // namespace dayvane
