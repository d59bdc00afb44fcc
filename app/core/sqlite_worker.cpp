#include "sqlite_worker.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace dayvane {

struct SqliteWorker::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
};

SqliteWorker::SqliteWorker() : _state(std::make_shared<State>()) {}

SqliteWorker::~SqliteWorker() {
    {
        std::lock_guard lock(_state->mutex);
        _state->stopping = true;
    }
    _state->wake.notify_all();
    if (!_thread.joinable()) return;
    if (std::this_thread::get_id() == _thread.get_id())
        _thread.detach();  // the last reference died inside a job; the loop drains and ends
    else
        _thread.join();
}

void SqliteWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(_state->mutex);
        _state->jobs.push_back(std::move(job));
        if (!_thread.joinable()) {
            // The thread holds the queue itself, so that a worker released by one of its own
            // jobs can detach instead of joining itself.
            std::shared_ptr<State> state = _state;
            _thread = std::thread([state] {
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
    _state->wake.notify_one();
}

}  // namespace dayvane
