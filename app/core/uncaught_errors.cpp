/*
 * Holds one replaceable handler for unhandled errors, turns an exception into a one-line
 * description, and runs fire-and-forget coroutines wrapped so that their failures reach that
 * handler or standard error.
 */
#include "uncaught_errors.h"

#include <cstdio>
#include <utility>

namespace dayvane {

namespace {

UncaughtErrorHandler& handlerSlot() {
    static UncaughtErrorHandler handler;
    return handler;
}

QCoro::Task<void> guard(QCoro::Task<void> task) {
    try {
        // An exception the task throws after any number of suspensions is caught here instead of
        // escaping the detached coroutine.
        co_await std::move(task);
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
}

}  // namespace

UncaughtErrorHandler setUncaughtErrorHandler(UncaughtErrorHandler handler) {
    return std::exchange(handlerSlot(), std::move(handler));
}

QString describeError(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QStringLiteral("Unhandled error: ") + QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unhandled error: unknown");
    }
}

void reportUncaughtError(std::exception_ptr error) {
    QString description = describeError(error);
    if (handlerSlot()) {
        handlerSlot()(description);
        return;
    }
    // Flushed at once so the line is not lost if the process ends next.
    std::fprintf(stderr, "%s\n", description.toLocal8Bit().constData());
    std::fflush(stderr);
}

void runDetached(QCoro::Task<void> task) {
    // The guard coroutine owns the task; QCoro keeps a started, un-awaited Task running to
    // completion and frees it afterwards.
    guard(std::move(task));
}

}  // namespace dayvane
