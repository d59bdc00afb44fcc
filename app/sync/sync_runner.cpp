#include "sync_runner.h"

#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QPromise>
#include <qcoro/qcorofuture.h>

namespace dayvane {

struct SyncRunner::Impl {
    QThread thread;
    QObject* context = nullptr;               // lives on `thread`; the parent of what is made there
    QNetworkAccessManager* network = nullptr;  // made on `thread` at the first request

    QNetworkAccessManager& networkAccess() {
        if (!network) network = new QNetworkAccessManager(context);
        return *network;
    }

    // Runs `work(network)` on the thread and hands its result (or error) to the returned future.
    template <typename T, typename Work>
    QFuture<T> post(Work work) {
        auto promise = std::make_shared<QPromise<T>>();
        QFuture<T> future = promise->future();
        promise->start();
        QMetaObject::invokeMethod(context, [this, promise, work = std::move(work)]() mutable {
            [](Impl* impl, std::shared_ptr<QPromise<T>> promise, Work work) -> QCoro::Task<void> {
                try {
                    T result = co_await work(impl->networkAccess());
                    promise->addResult(std::move(result));
                } catch (...) {
                    promise->setException(std::current_exception());
                }
                promise->finish();
            }(this, promise, std::move(work));
        });
        return future;
    }
};

SyncRunner::SyncRunner() : _impl(std::make_unique<Impl>()) {
    _impl->thread.setObjectName(QStringLiteral("sync"));
    _impl->context = new QObject;
    _impl->context->moveToThread(&_impl->thread);
    QObject::connect(&_impl->thread, &QThread::finished, _impl->context, &QObject::deleteLater);
    _impl->thread.start();
}

SyncRunner::~SyncRunner() {
    _impl->thread.quit();
    _impl->thread.wait();
}

QCoro::Task<SyncReport> SyncRunner::run(std::shared_ptr<AppDatabase> db, SyncAccount account, QString password) {
    QFuture<SyncReport> future = _impl->post<SyncReport>(
        [db, account, password](QNetworkAccessManager& network) {
            return calendar_sync::run(network, db, account, password);
        });
    co_return co_await future;
}

QCoro::Task<QList<CalendarChoice>> SyncRunner::discover(QUrl address, QString user, QString password) {
    QFuture<QList<CalendarChoice>> future = _impl->post<QList<CalendarChoice>>(
        [address, user, password](QNetworkAccessManager& network) {
            return calendar_sync::discover(network, address, user, password);
        });
    co_return co_await future;
}

}  // namespace dayvane
