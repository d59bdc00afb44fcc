#include "store_opening.h"

#include "clock.h"
#include "damaged_database.h"
#include "database_helper.h"

#include <cstdio>
#include <exception>
#include <optional>

namespace dayvane {

namespace {

QDate today() {
    const LocalDateTime now = Clock::now();
    return QDate(now.year(), now.month(), now.day());
}

void writeErrorLine(const QString& line) {
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

QCoro::Task<void> openStoreAskingOnFailure(StartFailureQuestion ask) {
    for (;;) {
        std::exception_ptr error;
        try {
            co_await DatabaseHelper::instance().database();
            co_return;
        } catch (...) {
            error = std::current_exception();
        }
        const std::optional<StorageFailure> failure = classifyStorageFailure(error);
        if (!failure) std::rethrow_exception(error);
        const QString file = DatabaseHelper::databaseFile();
        writeErrorLine(QStringLiteral("Dayvane cannot use its calendar file %1: %2 (%3)")
                           .arg(file, failure->sentence, failure->detail));
        const QString setAsideAs = failure->fileIsDamaged() ? setAsideName(file, today()) : QString();
        switch (ask(file, *failure, setAsideAs)) {
        case StartFailureChoice::Quit:
            throw StartAbandoned();
        case StartFailureChoice::TryAgain:
            break;
        case StartFailureChoice::SetAsideAndStartEmpty:
            writeErrorLine(QStringLiteral("Dayvane kept the damaged calendar file as %1 and starts with an empty one")
                               .arg(setAsideDamagedDatabase(file, today())));
            break;
        }
    }
}

}  // namespace dayvane
