// Filling the store with generated appointments for the benchmarks: one transaction on the SQLite
// worker, through the store's own row format and insert statement, so a 100,000-row set takes
// seconds rather than one fsync per row.
#pragma once

#include "appointment.h"
#include "database_helper.h"
#include "sql_statements.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Transaction.h>
#include <qcoro/qcorofuture.h>

#include <functional>
#include <memory>
#include <utility>

namespace dayvane {

namespace bench {

// Appointment `i` of a set of `count` spread evenly over the two years from 2026-01-01, at a time
// from 08:00 to 19:59, with a notification and the text `text`.
inline Appointment spreadAppointment(int i, int count, QString text) {
    constexpr int kSpanDays = 730;
    Appointment a;
    const int dayIndex = static_cast<int>(qint64(i) * kSpanDays / count);
    a.datum = LocalDateTime::local(2026, 1, 1 + dayIndex);
    a.wann = TimeOfDay{8 + i % 12, (i * 7) % 60};
    a.text = std::move(text);
    a.hasNotification = true;
    a.origRepeats = a.datum.day();
    return a;
}

// Inserts makeAppointment(0) .. makeAppointment(count - 1) into `connection`.
inline void insertAppointments(SQLite::Database& connection, int count,
                               const std::function<Appointment(int)>& makeAppointment) {
    SQLite::Transaction transaction(connection);
    for (int i = 0; i < count; ++i)
        sql::insert(connection, QStringLiteral("appointments"), makeAppointment(i).toMap());
    transaction.commit();
}

// The same, into the store's open database (opened in the current working directory).
inline QCoro::Task<void> populateStore(int count, std::function<Appointment(int)> makeAppointment) {
    std::shared_ptr<AppDatabase> db = co_await DatabaseHelper::instance().database();
    co_await db->withConnection([count, makeAppointment = std::move(makeAppointment)](SQLite::Database& connection) {
        insertAppointments(connection, count, makeAppointment);
    });
}

}  // namespace bench

}  // namespace dayvane
