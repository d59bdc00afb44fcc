// Two process-wide hooks through which the store tells others what happened to its rows, without
// knowing who listens (the sync keeps its own side tables in the same file).
//
// - The row move follower runs on the SQLite worker, inside the transaction of every reschedule
//   (DatabaseHelper::tryReschedule and each reschedule of a batch), after the new row was inserted:
//   whatever it writes commits or rolls back with the move. It must not commit, and it must not
//   throw unless the move should fail.
// - The local change listener runs on the UI thread after the store wrote a change a user made
//   (insert, update, delete through DatabaseHelper, an import): not after the pass's moves and
//   marks, which follow the appointments' own rules.
//
// Thread: install on the UI thread before the first database operation.
#pragma once

#include "scoped_slot.h"

#include <QtGlobal>

#include <functional>

namespace SQLite {
class Database;
}

namespace dayvane {

using RowMoveFollower = std::function<void(SQLite::Database& connection, qint64 oldId, qint64 newId)>;
using LocalChangeListener = std::function<void()>;

RowMoveFollower installRowMoveFollower(RowMoveFollower follower);
LocalChangeListener installLocalChangeListener(LocalChangeListener listener);

// Called by the store; each does nothing when no hook is installed.
void followRowMove(SQLite::Database& connection, qint64 oldId, qint64 newId);
void notifyLocalChange();

using ScopedRowMoveFollower = ScopedSlot<RowMoveFollower, &installRowMoveFollower>;
using ScopedLocalChangeListener = ScopedSlot<LocalChangeListener, &installLocalChangeListener>;

}  // namespace dayvane
