// The desktop notification service as the app sees it: set up once, then show notifications.
//
// The implementation lives outside the app (the notifier plugin, reached through the engine's
// message channel "dayvane/notifier"); tests install fakes. The app reaches it only through
// NotificationService::instance().
//
// Thread: the UI thread. Failure: setup() reports an unusable service as false (not an error);
// show() raises an error when the notification could not be handed over (for example after a
// setup that did not succeed).
//
// Actions: a request's `actions` are pairs of key and label, in order (["snooze", "Snooze 10
// minutes", "dismiss", "Dismiss"]); the key "default" is the action of activating the notification
// itself (a click on it). A service whose desktop offers no actions shows the notification without
// them. What the user chose comes back through the handler given to listenForActions().
#pragma once

#include "scoped_slot.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>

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

inline const QString kDefaultActionKey = QStringLiteral("default");

// The user invoked `action` (a key of the request's actions) on the notification shown with
// `identifier`.
struct NotificationAction {
    QString identifier;
    QString action;
};

class NotificationService {
public:
    virtual ~NotificationService() = default;
    virtual QCoro::Task<bool> setup(QString appName, QString shortcutPolicy) = 0;
    virtual QCoro::Task<void> show(NotificationRequest request) = 0;
    // Calls `handler` on the UI thread for every action the user invokes on a notification shown
    // from now on, until the process ends. A later call replaces the handler. A service that cannot
    // report actions never calls it (the default).
    virtual void listenForActions(std::function<void(NotificationAction)> handler) { (void)handler; }

    // The installed service; nullptr until one is installed. Not owned.
    static NotificationService* instance();
    // Installs `service` (nullptr uninstalls). Returns the previous one.
    static NotificationService* install(NotificationService* service);
};

// Installs a service for the lifetime of the guard and restores the previous one afterwards.
using ScopedNotificationService = ScopedSlot<NotificationService*, &NotificationService::install>;

}  // namespace dayvane
