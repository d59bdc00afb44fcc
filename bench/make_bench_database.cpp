// Writes a dayvane.db holding `count` appointments (default 10,000) in the store's own table and
// row format, for the start-up benchmark. All of them lie ahead (from one hour from now, two hours
// apart), so a start-up pass reads them and arms the first day's reminders but changes nothing,
// and every benchmark run starts from the same database.
//
// Usage: make_bench_database <path of dayvane.db> [count]
#include "appointment.h"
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
    SQLite::Transaction transaction(db);
    for (int i = 0; i < count; ++i) {
        const LocalDateTime when = start.addSeconds(static_cast<qint64>(i) * 7200);
        Appointment a;
        a.datum = when.startOfDay();
        a.wann = TimeOfDay{when.hour(), when.minute()};
        a.text = QStringLiteral("Appointment %1").arg(i);
        a.hasNotification = true;
        a.repeats = 0;
        const Row row = a.toMap();
        QStringList columns;
        QStringList marks;
        for (const auto& [key, value] : row.entries()) {
            if (key == QStringLiteral("id")) continue;
            columns << key;
            marks << QStringLiteral("?");
        }
        SQLite::Statement insert(db, QStringLiteral("INSERT INTO appointments (%1) VALUES (%2)")
                                         .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                                         .toStdString());
        int index = 1;
        for (const auto& [key, value] : row.entries()) {
            if (key == QStringLiteral("id")) continue;
            if (const auto* number = std::get_if<qint64>(&value)) {
                insert.bind(index, static_cast<int64_t>(*number));
            } else if (const auto* text = std::get_if<QString>(&value)) {
                insert.bind(index, text->toStdString());
            } else if (const auto* real = std::get_if<double>(&value)) {
                insert.bind(index, *real);
            } else {
                insert.bind(index);
            }
            ++index;
        }
        insert.exec();
    }
    transaction.commit();
    std::printf("%d appointments in %s\n", count, argv[1]);
    return 0;
}
