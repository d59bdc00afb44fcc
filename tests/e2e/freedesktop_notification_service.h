// NotificationService straight over FreedesktopNotifier, for tests and benchmarks that exercise
// the scheduler against a real notification server without the engine's channel in between.
// Installs itself for its lifetime and restores the previous service afterwards.
#pragma once

#include "freedesktop_notifier.h"
#include "notification_service.h"

#include <QList>

namespace dayvane {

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

    // The same fields the app's channel client sends in its "show" message.
    QCoro::Task<void> show(NotificationRequest request) override {
        NotifierShowRequest message;
        message.identifier = request.identifier;
        message.title = request.title;
        message.subtitle = request.subtitle;
        message.body = request.body;
        message.silent = request.silent;
        message.actions = request.actions;
        message.appName = request.appName;
        co_await notifier_.show(std::move(message));
    }

    QList<bool> setupAnswers;

private:
    FreedesktopNotifier notifier_;
    // Last, so that the service is uninstalled before its notifier goes.
    ScopedNotificationService installed_{this};
};

}  // namespace test

}  // namespace dayvane
