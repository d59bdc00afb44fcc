// Helper process for the catch-up tests: runs the start-up catch-up on the database below a given
// working directory and kills itself (SIGKILL, no clean-up of any kind) on the worker, inside the
// pass's transaction, when the nth move of the pass is being stored.
//
// Usage: catch_up_kill_child <working directory> <now, ISO 8601 local> <n>
#include "alarm_helper.h"
#include "await.h"
#include "clock.h"
#include "database_helper.h"
#include "sqlite_binding.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    using namespace dayvane;
    QCoreApplication application(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <working directory> <now> <n>\n", argv[0]);
        return 2;
    }
    std::optional<LocalDateTime> now = LocalDateTime::parseIso(QString::fromLocal8Bit(argv[2]));
    if (!QDir::setCurrent(QString::fromLocal8Bit(argv[1])) || !now) return 2;
    FakeClock clock(*now);
    ScopedClock scoped(&clock);
    installDesktopDatabaseFactory();

    const int killAt = std::atoi(argv[3]);
    int moves = 0;
    DatabaseHelper::instance().setRescheduleFaultForTesting([&] {
        if (++moves == killAt) std::raise(SIGKILL);
    });
    test::awaitTask(AlarmHelper::instance().processPastRepeats());
    return 3;  // the pass had fewer moves than n
}
