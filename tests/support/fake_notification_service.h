// A NotificationService for tests: records set-ups and shown notifications. Like the real client it
// shows only after a set-up that answered true: set-up answers `setupAnswer` (whether a notification
// server is up), and a server that is up can still refuse shows (`refuseShows`). Show completes on a
// later turn of the event loop, like a real service. Installs itself for its lifetime and restores
// the previous service afterwards.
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
    static constexpr int kRefuseAll = -1;

    FakeNotificationService() = default;
    FakeNotificationService(const FakeNotificationService&) = delete;
    FakeNotificationService& operator=(const FakeNotificationService&) = delete;

    QCoro::Task<bool> setup(QString appName, QString shortcutPolicy) override {
        setups.append({appName, shortcutPolicy});
        setUp_ = setupAnswer;
        co_return setupAnswer;
    }

    QCoro::Task<void> show(NotificationRequest request) override {
        ++started;
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        while (holdShows) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
        if (!setUp_) throw std::runtime_error("the notification service is not set up");
        if (refuseShows != 0) {
            if (refuseShows > 0) --refuseShows;
            throw std::runtime_error("the notification server refused the notification");
        }
        shown.append(request);
    }

    bool setupAnswer = true;
    int refuseShows = 0;     // this many of the next shows are refused (kRefuseAll: every one)
    bool holdShows = false;  // while true, shows that started wait before they complete
    int started = 0;
    QList<QPair<QString, QString>> setups;
    QList<NotificationRequest> shown;

private:
    bool setUp_ = false;
    // Last, so that the service is uninstalled before anything else of it goes.
    ScopedNotificationService installed_{this};
};

}  // namespace test

}  // namespace dayvane
