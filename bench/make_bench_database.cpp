// Writes a dayvane.db holding `count` appointments (default 10,000) in the store's own table and
// row format, for the start-up benchmark. All of them lie ahead (from one hour from now, two hours
// apart), so a start-up pass reads them and arms the first day's reminders but changes nothing,
// and every benchmark run starts from the same database.
//
// Usage: make_bench_database <path of dayvane.db> [count]
#include "appointment.h"
#include "bench_store.h"
#include "clock.h"
#include "database_helper.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <dayvane.db> [count]\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int count = argc > 2 ? std::atoi(argv[2]) : 10000;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);

    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(DatabaseHelper::kCreateTableStatement);
    db.exec("PRAGMA user_version = " + std::to_string(DatabaseHelper::kSchemaVersion));

    const LocalDateTime start = Clock::now().addSeconds(3600);
    bench::insertAppointments(db, count, [start](int i) {
        const LocalDateTime when = start.addSeconds(static_cast<qint64>(i) * 7200);
        Appointment a;
        a.datum = when.startOfDay();
        a.wann = TimeOfDay{when.hour(), when.minute()};
        a.text = QStringLiteral("Appointment %1").arg(i);
        a.hasNotification = true;
        return a;
    });
    std::printf("%d appointments in %s\n", count, argv[1]);
    return 0;
}
