// test::FreshStore: a store with nothing in it, below a temporary working directory.
//
// On construction: makes a temporary folder, makes it the working directory, installs a new
// desktop database factory (so the databases folder is taken against the new working directory
// at first use) and empties DatabaseHelper's database slot, so the next store call opens, and
// creates, a new database there. On destruction: empties the slot again, drops the reschedule
// fault, returns to the previous working directory, reinstalls the previous factory and removes
// the folder. One FreshStore at a time; UI thread only.
#pragma once

#include "database_helper.h"
#include "desktop_database_factory.h"
#include "sqlite_binding.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace dayvane {

namespace test {

class FreshStore {
public:
    FreshStore() : previousDirectory_(QDir::currentPath()) {
        if (!directory_.isValid()) throw std::runtime_error("cannot make a temporary working directory");
        if (!QDir::setCurrent(directory_.path())) throw std::runtime_error("cannot enter the temporary directory");
        DatabaseHelper::instance().close();
    }

    ~FreshStore() {
        DatabaseHelper::instance().close();
        DatabaseHelper::instance().setRescheduleFaultForTesting({});
        QDir::setCurrent(previousDirectory_);
    }

    FreshStore(const FreshStore&) = delete;
    FreshStore& operator=(const FreshStore&) = delete;

    QString workingDirectory() const { return directory_.path(); }
    QString databasePath() const {
        return directory_.path() + QStringLiteral("/.dayvane/storage/databases/dayvane.db");
    }

private:
    QTemporaryDir directory_;
    QString previousDirectory_;
    // Its folder is taken against the working directory at its first open, not here.
    ScopedDatabaseFactory factory_{std::make_shared<DesktopDatabaseFactory>()};
};

}  // namespace test

}  // namespace dayvane
