#include "sync_runner.h"

// Placeholder bodies so that the app links before the sync engine is written: every call fails
// as an unreachable server would.
namespace dayvane {

struct SyncRunner::Impl {};

SyncRunner::SyncRunner() : _impl(std::make_unique<Impl>()) {}
SyncRunner::~SyncRunner() = default;

QCoro::Task<SyncReport> SyncRunner::run(std::shared_ptr<AppDatabase>, SyncAccount, QString) {
    throw SyncError(SyncError::Kind::Unreachable, QStringLiteral("Could not reach the server"));
    co_return SyncReport{};
}

QCoro::Task<QList<CalendarChoice>> SyncRunner::discover(QUrl, QString, QString) {
    throw SyncError(SyncError::Kind::Unreachable, QStringLiteral("Could not reach the server"));
    co_return QList<CalendarChoice>{};
}

}  // namespace dayvane
