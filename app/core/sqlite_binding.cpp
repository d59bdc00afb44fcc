/*
 * Keeps the process-wide database factory in a function-local static and lets callers swap it,
 * install the desktop default or reach it; warmUpSqlite only opens and drops an in-memory
 * connection.
 */
#include "sqlite_binding.h"

#include "desktop_database_factory.h"

#include <SQLiteCpp/Database.h>

#include <stdexcept>

namespace dayvane {

namespace {
std::shared_ptr<DatabaseFactory>& installedFactory() {
    static std::shared_ptr<DatabaseFactory> factory;
    return factory;
}
}  // namespace

void warmUpSqlite() {
    SQLite::Database memory(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
}

void installDesktopDatabaseFactory() {
    installDatabaseFactory(std::make_shared<DesktopDatabaseFactory>());
}

std::shared_ptr<DatabaseFactory> installDatabaseFactory(std::shared_ptr<DatabaseFactory> factory) {
    // Moving the old factory out before the new one goes in hands it back to the caller, so a
    // scoped guard can reinstall it later.
    std::shared_ptr<DatabaseFactory> previous = std::move(installedFactory());
    installedFactory() = std::move(factory);
    return previous;
}

DatabaseFactory& databaseFactory() {
    if (!installedFactory())
        throw std::logic_error("no database factory installed (installDesktopDatabaseFactory)");
    return *installedFactory();
}

}  // namespace dayvane
