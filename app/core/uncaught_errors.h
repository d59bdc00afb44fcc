// The one place where errors that escape an app flow end up.
//
// App code catches errors only where it makes a decision; a flow that fails (a store call, a
// notification, the entry sequence) ends there and its error is reported here as unhandled. The
// engine installs a handler that writes one line to standard error; without one, the same line
// is written by the default handler.
//
// Thread: the UI thread.
#pragma once

#include "scoped_slot.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

namespace dayvane {

using UncaughtErrorHandler = std::function<void(const QString& description)>;

// Replaces the handler; an empty function restores the default (one line on standard error).
// Returns the previous handler (empty: the default).
UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler);
// Installs a handler for the lifetime of the guard and restores the previous one afterwards.
using ScopedUncaughtErrorHandler = ScopedSlot<UncaughtErrorHandler, &setUncaughtErrorHandler>;
// Reports an error that no caller handled.
void reportUncaughtError(std::exception_ptr error);
// "Unhandled error: <what()>" for std::exception, "Unhandled error: unknown" otherwise.
QString describeError(std::exception_ptr error);

// Starts `task` without awaiting it; if it fails, its error goes to reportUncaughtError. The
// task runs until its first suspension before this returns.
void runDetached(QCoro::Task<void> task);

}  // namespace dayvane
