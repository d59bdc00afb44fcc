// The entry sequence's open of the calendar file, with the user deciding what happens when the
// file cannot be used.
//
// openStoreAskingOnFailure opens the store (DatabaseHelper::database(), which writes no lines, so
// the start-up pass that follows keeps its lines and order). When SQLite or the folder refuses
// (storage_failure.h), it writes one line to standard error naming the file and the problem and
// asks `ask`: quit raises StartAbandoned; try again opens again; keep aside renames the damaged
// file beside itself (damaged_database.h) and opens again, which creates an empty calendar.
// The file is never changed except by that rename.
//
// Thread: the UI thread. Failure: errors that are not storage failures, and a failed rename,
// propagate unchanged; StartAbandoned when the user chose to quit (already told, no second box).
#pragma once

#include "start_failure_window.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>

namespace dayvane {

class StartAbandoned : public std::runtime_error {
public:
    StartAbandoned() : std::runtime_error("the user chose to quit after the calendar file could not be opened") {}
};

using StartFailureQuestion =
    std::function<StartFailureChoice(const QString& file, const StorageFailure& failure, const QString& setAsideAs)>;

QCoro::Task<void> openStoreAskingOnFailure(StartFailureQuestion ask);

}  // namespace dayvane
