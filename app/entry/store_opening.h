// The entry sequence's open of the calendar file, with the user deciding what happens when the
// file cannot be used.
//
// openStoreAskingOnFailure opens the store (DatabaseHelper::database(), which writes no lines, so
// the start-up pass keeps its lines and order) and then runs `firstUse` (the start-up pass). When
// the open fails with a storage failure (storage_failure.h), or the first use finds the file
// damaged (SQLite finds broken pages only when it reads them), it writes one line to standard
// error naming the file and the problem and asks `ask`: quit raises StartAbandoned; try again
// opens again; keep aside lets go of the file's connection, renames the damaged file beside itself
// (damaged_database.h) and opens again, which creates an empty calendar, and runs `firstUse` again.
// The file is never changed except by that rename. Other failures of `firstUse` (a full disk, a
// lock) are returned (null when it succeeded): the file is usable, the caller decides.
//
// Thread: the UI thread. Failure: open errors that are not storage failures, and a failed rename,
// propagate unchanged; StartAbandoned when the user chose to quit (already told, no second box).
#pragma once

#include "start_failure_window.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <stdexcept>

namespace dayvane {

class StartAbandoned : public std::runtime_error {
public:
    StartAbandoned() : std::runtime_error("the user chose to quit after the calendar file could not be opened") {}
};

// What became of the first use once the file was open: its failure, or null.
struct FirstUseOutcome {
    std::exception_ptr failure;
};

using StartFailureQuestion =
    std::function<StartFailureChoice(const QString& file, const StorageFailure& failure, const QString& setAsideAs)>;

QCoro::Task<FirstUseOutcome> openStoreAskingOnFailure(StartFailureQuestion ask, std::function<QCoro::Task<void>()> firstUse);

}  // namespace dayvane
