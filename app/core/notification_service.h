// The desktop notification service as the app sees it: set up once, then show notifications.
//
// The implementation lives outside the app (the notifier plugin, reached through the engine's
// message channel "dayvane/notifier"); tests install fakes. The app reaches it only through
// NotificationService::instance().
//
// Thread: the UI thread. Failure: setup() reports an unusable service as false (not an error);
// show() raises an error when the notification could not be handed over (for example after a
// setup that did not succeed).
#pragma once

#include "scoped_slot.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace dayvane {

struct NotificationRequest {
    QString identifier;
    QString title;
    QString subtitle;
    QString body;
    bool silent = false;
    QStringList actions;
    QString appName;
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual QCoro::Task<bool> setup(QString appName, QString shortcutPolicy) = 0;
    virtual QCoro::Task<void> show(NotificationRequest request) = 0;

    // The installed service; nullptr until one is installed. Not owned.
    static NotificationService* instance();
    // Installs `service` (nullptr uninstalls). Returns the previous one.
    static NotificationService* install(NotificationService* service);
};

// Installs a service for the lifetime of the guard and restores the previous one afterwards.
using ScopedNotificationService = ScopedSlot<NotificationService*, &NotificationService::install>;

}  // namespace dayvane
