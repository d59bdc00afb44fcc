// Test helpers for coroutine code: run a task to completion on a nested event loop.
//
// QCoro::waitFor hangs when the awaited task throws; awaitTask catches the error inside the
// coroutine, quits the loop and rethrows it here. A task that does not finish within `timeoutMs`
// fails the test with an exception instead of hanging the suite.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace dayvane {

namespace test {

namespace detail {
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error,
                          bool* finished, QEventLoop* loop) {
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *finished = true;
    loop->quit();
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr* error, bool* finished,
                                     QEventLoop* loop) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *finished = true;
    loop->quit();
}

inline void runLoop(QEventLoop& loop, bool& finished, int timeoutMs) {
    if (finished) return;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    if (!finished) throw std::runtime_error("awaited task did not finish within the timeout");
}
}  // namespace detail

template <typename T>
T awaitTask(QCoro::Task<T> task, int timeoutMs = 10000) {
    QEventLoop loop;
    bool finished = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        auto runner = detail::captureVoid(std::move(task), &error, &finished, &loop);
        detail::runLoop(loop, finished, timeoutMs);
        if (error) std::rethrow_exception(error);
    } else {
        std::optional<T> value;
        auto runner = detail::capture<T>(std::move(task), &value, &error, &finished, &loop);
        detail::runLoop(loop, finished, timeoutMs);
        if (error) std::rethrow_exception(error);
        return std::move(*value);
    }
}

}  // namespace test

}  // namespace dayvane
