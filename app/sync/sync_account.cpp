#include "sync_account.h"

// Placeholder bodies so that the app links before the account store is written: no account is
// ever stored, and nothing follows a row move.
namespace dayvane::sync_account {

QCoro::Task<std::optional<SyncAccount>> load(std::shared_ptr<AppDatabase>) { co_return std::nullopt; }
QCoro::Task<void> save(std::shared_ptr<AppDatabase>, SyncAccount) { co_return; }
QCoro::Task<void> remove(std::shared_ptr<AppDatabase>) { co_return; }
QCoro::Task<SyncStatus> status(std::shared_ptr<AppDatabase>) { co_return SyncStatus{}; }
void installRowFollower() {}

}  // namespace dayvane::sync_account
