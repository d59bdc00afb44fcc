/*
 * Loops over opening the calendar store and running the first use. It ends when both succeed, when
 * the user quits, or when a failure that is not a storage problem escapes. Each failure is
 * classified, written to standard error and put to the caller's question, whose answer picks
 * between quitting, retrying, and renaming a damaged file aside before retrying.
 */
#include "store_opening.h"

#include "clock.h"
#include "damaged_database.h"
#include "database_helper.h"
#include "sqlite_binding.h"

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

QCoro::Task<FirstUseOutcome> openStoreAskingOnFailure(StartFailureQuestion ask, std::function<QCoro::Task<void>()> firstUse) {
    for (;;) {
        std::exception_ptr error;
        // Tells whether the failure came from the open or from firstUse, which decides below
        // whether it is returned or asked about.
        bool opened = false;
        try {
            co_await DatabaseHelper::instance().database();
            opened = true;
            co_await firstUse();
            co_return FirstUseOutcome{};
        } catch (...) {
            error = std::current_exception();
        }
        const std::optional<StorageFailure> failure = classifyStorageFailure(error);
        // Once the file is open, only damage is the file's own problem; the rest is the caller's.
        if (opened && (!failure || !failure->fileIsDamaged())) co_return FirstUseOutcome{error};
        if (!failure) std::rethrow_exception(error);
        const QString file = DatabaseHelper::databaseFile();
        if (opened) {
            // Let go of the damaged file's connection, so the next open makes a new one.
            DatabaseHelper::instance().close();
            installDesktopDatabaseFactory();
        }
        writeErrorLine(QStringLiteral("Dayvane cannot use its calendar file %1: %2 (%3)")
                           .arg(file, failure->sentence, failure->detail));
        // Only a damaged file gets a proposed set-aside name; for any other failure the question
        // receives an empty string.
        const QString setAsideAs = failure->fileIsDamaged() ? setAsideName(file, today()) : QString();
        switch (ask(file, *failure, setAsideAs)) {
        case StartFailureChoice::Quit:
            throw StartAbandoned();
        case StartFailureChoice::TryAgain:
            // TryAgain and SetAsideAndStartEmpty both leave the switch and loop back to open the
            // store again.
            break;
        case StartFailureChoice::SetAsideAndStartEmpty:
            writeErrorLine(QStringLiteral("Dayvane kept the damaged calendar file as %1 and starts with an empty one")
                               .arg(setAsideDamagedDatabase(file, today())));
            break;
        }
    }
}

}  // namespace dayvane
