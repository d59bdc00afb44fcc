#include "sqlite_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

struct SqliteWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
};

SqliteWorker::SqliteWorker() : state_(std::make_shared<State>()) {}

SqliteWorker::~SqliteWorker() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->wake.notify_all();
    if (!thread_.joinable()) return;
    if (std::this_thread::get_id() == thread_.get_id())
        thread_.detach();  // the last reference died inside a job; the loop drains and ends
    else
        thread_.join();
}

void SqliteWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
        if (!thread_.joinable()) {
            // The thread holds the queue itself, so that a worker released by one of its own
            // jobs can detach instead of joining itself.
            std::shared_ptr<State> state = state_;
            thread_ = std::thread([state] {
                for (;;) {
                    std::function<void()> next;
                    {
                        std::unique_lock lock(state->mutex);
                        state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
                        if (state->jobs.empty()) return;
                        next = std::move(state->jobs.front());
                        state->jobs.pop_front();
                    }
                    next();
                }
            });
        }
    }
    state_->wake.notify_one();
}
