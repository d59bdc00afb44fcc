// NotificationService straight over FreedesktopNotifier, for tests and benchmarks that exercise
// the scheduler against a real notification server without the engine's channel in between.
// Installs itself for its lifetime and restores the previous service afterwards.
#pragma once

#include "freedesktop_notifier.h"
#include "notification_service.h"

#include <QList>

namespace test {

class FreedesktopNotificationService : public NotificationService {
public:
    explicit FreedesktopNotificationService(QDBusConnection connection)
        : notifier_(std::move(connection)) {}
    FreedesktopNotificationService(const FreedesktopNotificationService&) = delete;
    FreedesktopNotificationService& operator=(const FreedesktopNotificationService&) = delete;

    QCoro::Task<bool> setup(QString appName, QString shortcutPolicy) override {
        const bool ready = co_await notifier_.setup(appName, shortcutPolicy);
        setupAnswers.append(ready);
        co_return ready;
    }

    QCoro::Task<void> show(NotificationRequest request) override { co_await notifier_.show(request); }

    QList<bool> setupAnswers;

private:
    FreedesktopNotifier notifier_;
    // Last, so that the service is uninstalled before its notifier goes.
    ScopedNotificationService installed_{this};
};

}  // namespace test
