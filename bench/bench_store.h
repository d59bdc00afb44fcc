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

namespace bench {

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
