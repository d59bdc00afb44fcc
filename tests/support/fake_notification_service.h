// A NotificationService for tests: records set-ups and shown notifications; show completes on a
// later turn of the event loop (like a real service) and can be made to fail. Installs itself for
// its lifetime and restores the previous service afterwards.
#pragma once

#include "notification_service.h"

#include <QList>
#include <QPair>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <stdexcept>

namespace dayvane {

namespace test {

class FakeNotificationService : public NotificationService {
public:
    FakeNotificationService() = default;
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    QCoro::Task<bool> setup(QString appName, QString shortcutPolicy) override {
        setups.append({appName, shortcutPolicy});
        co_return setupAnswer;
    }

    QCoro::Task<void> show(NotificationRequest request) override {
        ++started;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        while (holdShows) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (failShow) throw std::runtime_error("the notification service is not set up");
        shown.append(request);
    }

    bool setupAnswer = true;
    bool failShow = false;
    bool holdShows = false;  // while true, shows that started wait before they complete
    int started = 0;
    QList<QPair<QString, QString>> setups;
    QList<NotificationRequest> shown;

private:
    // Last, so that the service is uninstalled before anything else of it goes.
    ScopedNotificationService installed_{this};
};

}  // namespace test

}  // namespace dayvane
