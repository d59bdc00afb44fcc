#include "store_hooks.h"

#include <memory>
#include <mutex>
#include <utility>

namespace dayvane {
namespace {

// The follower is read on the worker and installed on the UI thread: a shared pointer swapped
// under a lock, so a move in flight keeps the follower it started with.
std::mutex& followerMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<RowMoveFollower>& followerSlot() {
    static std::shared_ptr<RowMoveFollower> slot;
    return slot;
}

LocalChangeListener& listenerSlot() {
    static LocalChangeListener listener;
    return listener;
}

}  // namespace

RowMoveFollower installRowMoveFollower(RowMoveFollower follower) {
    auto next = follower ? std::make_shared<RowMoveFollower>(std::move(follower)) : nullptr;
    std::lock_guard<std::mutex> lock(followerMutex());
    std::shared_ptr<RowMoveFollower> previous = std::exchange(followerSlot(), std::move(next));
    return previous ? *previous : RowMoveFollower{};
}

LocalChangeListener installLocalChangeListener(LocalChangeListener listener) {
    return std::exchange(listenerSlot(), std::move(listener));
}

void followRowMove(SQLite::Database& connection, qint64 oldId, qint64 newId) {
    std::shared_ptr<RowMoveFollower> follower;
    {
        std::lock_guard<std::mutex> lock(followerMutex());
        follower = followerSlot();
    }
    if (follower) (*follower)(connection, oldId, newId);
}

void notifyLocalChange() {
    if (listenerSlot()) listenerSlot()();
}

}  // namespace dayvane
