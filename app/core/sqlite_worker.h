// The one background thread that runs SQLite statements, one job after another in the order they
// were posted.
//
// Owner: the database factory (and every AppDatabase opened through it) shares the worker; it
// lives until the last of them lets go. The thread starts with the first posted job.
// Thread: post() and run() may be called from any thread; jobs run on the worker thread only.
// Failure: a job's exception is stored in its future and rethrown where the future is awaited
// (on the UI thread, through QCoro). Jobs posted before destruction still run; the destructor
// waits for them.
#pragma once

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <thread>
#include <type_traits>

namespace dayvane {

class SqliteWorker {
public:
    SqliteWorker();
    ~SqliteWorker();
    SqliteWorker(const SqliteWorker&) = delete;
    SqliteWorker& operator=(const SqliteWorker&) = delete;

    // Queues `job`; it runs after every job posted before it.
    void post(std::function<void()> job);

    // Queues `job` and returns a future for its result (or its exception).
    template <typename F>
    auto run(F job) -> QFuture<std::invoke_result_t<F&>> {
        using T = std::invoke_result_t<F&>;
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        post([promise, job = std::move(job)]() mutable {
            promise->start();
            try {
                if constexpr (std::is_void_v<T>) {
                    job();
                } else {
                    promise->addResult(job());
                }
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
        return future;
    }

private:
    struct State;
    std::shared_ptr<State> _state;
    std::thread _thread;
};

}  // namespace dayvane
