// The windows that tell the user about a calendar file the program cannot use.
//
// askAfterStartFailure: shown when the database cannot be opened at start. It names the file,
// says what is wrong (the store's sentence) and offers what can be done: quit; try again, when
// the problem lies outside the file (another program's lock, a full disk, rights); or, for a
// damaged file, keep it aside under a new name beside it and start with an empty calendar. Only
// that last choice touches the file (the caller renames it); closing the window quits.
//
// showPassFailureNotice: a non-modal notice for a reminder pass that failed; a second call while
// one is open replaces its text, so there is never more than one.
//
// Thread: the UI thread. askAfterStartFailure runs a nested event loop until the user chooses.
#pragma once

#include "storage_failure.h"

#include <QDate>
#include <QString>

namespace dayvane {

enum class StartFailureChoice { Quit, TryAgain, SetAsideAndStartEmpty };

// `setAsideAs`: the name the damaged file would be kept under (shown to the user).
StartFailureChoice askAfterStartFailure(const QString& file, const StorageFailure& failure, const QString& setAsideAs);

void showPassFailureNotice(const QString& message);

}  // namespace dayvane
