/*
 * Keeps the installed presenter and the last message it was given in one shared state. passFailed
 * compares each new message with that state to hold back repeats, and passSucceeded clears it so
 * the next failure is shown again.
 */
#include "pass_failure_notice.h"

#include "storage_failure.h"
#include "uncaught_errors.h"

#include <utility>

namespace dayvane {

namespace {

struct NoticeState {
    PassFailurePresenter presenter;
    QString shown;  // the message the presenter was given last; empty after a good pass
};

NoticeState& state() {
    static NoticeState s;
    return s;
}

}  // namespace

PassFailurePresenter installPassFailurePresenter(PassFailurePresenter presenter) {
    return std::exchange(state().presenter, std::move(presenter));
}

QString passFailureMessage(std::exception_ptr error) {
    return QStringLiteral("Dayvane could not bring the reminders up to date; it will try again at the next "
                          "start, at midnight and after the computer wakes. ") +
           userMessageFor(error);
}

void passFailed(std::exception_ptr error) {
    reportUncaughtError(error);
    const QString message = passFailureMessage(error);
    // The whole text is compared, so the same pass failing with a different error counts as a new
    // failure.
    if (message == state().shown) return;
    state().shown = message;
    // The message is remembered even when no presenter is installed, so a presenter installed
    // later is only given a failure that differs from it.
    if (state().presenter) state().presenter(message);
}

void passSucceeded() { state().shown.clear(); }

}  // namespace dayvane
