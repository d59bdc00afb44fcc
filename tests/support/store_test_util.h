// Small helpers for tests that talk to the store: await a binding future, read rows directly,
// build appointments.
#pragma once

#include "await.h"
#include "database_helper.h"
#include "sqlite_binding.h"

#include <QFuture>
#include <qcoro/qcorofuture.h>

#include <stdexcept>

namespace dayvane {

namespace test {

template <typename T>
T awaitFuture(QFuture<T> future, int timeoutMs = 10000) {
    auto wrap = [](QFuture<T> f) -> QCoro::Task<T> { co_return co_await f; };
    return awaitTask(wrap(std::move(future)), timeoutMs);
}

// The store's open database, opening it if need be.
inline std::shared_ptr<AppDatabase> storeDatabase() { return awaitTask(DatabaseHelper::instance().database()); }

// All rows of the appointments table, by id.
inline QList<Row> allAppointmentRows() {
    return awaitFuture(storeDatabase()->query(QStringLiteral("appointments"), {}, {}, QStringLiteral("id")));
}

inline Appointment appointmentAt(LocalDateTime datum, int hour, int minute, const QString& text,
                                 qint64 repeats = 0) {
    Appointment a;
    a.datum = datum;
    a.wann = TimeOfDay{hour, minute};
    a.text = text;
    a.repeats = repeats;
    a.origRepeats = datum.day();
    return a;
}

// A factory that opens nothing: every store call fails with "disk on fire".
class FailingDatabaseFactory : public DatabaseFactory {
public:
    QString databasesPath() override { return QStringLiteral("/nonexistent"); }
    QCoro::Task<std::shared_ptr<AppDatabase>> openDatabase(QString, int, DatabaseCreateStep) override {
        throw std::runtime_error("disk on fire");
        co_return std::shared_ptr<AppDatabase>();
    }
};

}  // namespace test

}  // namespace dayvane
