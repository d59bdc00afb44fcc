// Failures of the reminder passes that the user did not start (at start-up, at midnight, after a
// wake or a clock change): the pass cannot show them in a dialog of its own, so they go to a
// presenter that the UI installs (a notice window), once per distinct failure.
//
// passFailed writes the failure's line through reportUncaughtError every time, and hands the
// user's message to the presenter only when it differs from the one shown last; passSucceeded
// forgets it, so the same failure after a good pass is shown again. The pass itself is simply run
// again at its next occasion (ReminderRefresher's day roll), so nothing here retries.
//
// Without a presenter (dayvane-ics, core tests) only the line is written.
// Thread: the UI thread.
#pragma once

#include "scoped_slot.h"

#include <QString>

#include <exception>
#include <functional>

namespace dayvane {

using PassFailurePresenter = std::function<void(const QString& message)>;

// Replaces the presenter and returns the previous one (empty: none).
PassFailurePresenter installPassFailurePresenter(PassFailurePresenter presenter);
using ScopedPassFailurePresenter = ScopedSlot<PassFailurePresenter, &installPassFailurePresenter>;

void passFailed(std::exception_ptr error);
void passSucceeded();

// What the presenter is given: what the pass is for, then the storage sentence (or the error).
QString passFailureMessage(std::exception_ptr error);

}  // namespace dayvane
