#include "password_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

#include <memory>

namespace dayvane::password_store {

namespace {

SyncError keyringError(const QKeychain::Job& job) {
    if (job.error() == QKeychain::EntryNotFound)
        return SyncError(SyncError::Kind::NoPassword, QStringLiteral("The password is not in the keyring"));
    // The keyring's own words name the backend's problem; they never hold the password.
    return SyncError(SyncError::Kind::Storage, QStringLiteral("The desktop's keyring is not available"),
                     job.errorString());
}

// Starts `job` and waits for its one finished signal. The job is deleted by its owner here, not
// by itself, so that its result can be read after the signal.
template <typename Job>
QCoro::Task<void> runJob(Job& job, QString key) {
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(key);
    // Connected before the start, so that a job that finishes at once is not missed.
    auto finished = qCoro(&job, &QKeychain::Job::finished);
    job.start();
    co_await finished;
}

}  // namespace

QCoro::Task<QString> read(QString key) {
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(kServiceName);
    co_await runJob(*job, key);
    if (job->error() != QKeychain::NoError) throw keyringError(*job);
    co_return job->textData();
}

QCoro::Task<void> write(QString key, QString password) {
    auto job = std::make_unique<QKeychain::WritePasswordJob>(kServiceName);
    job->setTextData(password);
    co_await runJob(*job, key);
    if (job->error() != QKeychain::NoError) throw keyringError(*job);
}

QCoro::Task<void> remove(QString key) {
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(kServiceName);
    co_await runJob(*job, key);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) throw keyringError(*job);
}

}  // namespace dayvane::password_store
