// Desktop notifications over the freedesktop.org notification interface
// (org.freedesktop.Notifications on the session bus).
//
// This is the Linux side of the notifier plugin: it knows D-Bus and nothing about reminders. The
// plugin's channel handler ("dayvane/notifier") forwards "setup" and "show" to it.
//
// Owner: whoever serves the channel; one object per process is enough. Thread: the thread that
// owns the connection's receiver (the UI thread); both operations complete on it.
// Actions: a request's actions (key/label pairs) are sent only when the server lists "actions"
// among its capabilities (GetCapabilities at set-up); otherwise the notification goes out without
// them, as before. The server's ActionInvoked signals for notifications shown here are passed to
// onAction with the request's identifier; NotificationClosed forgets a notification.
// Failure: setup() answers false when no notification server is reachable (no session bus, or no
// owner of org.freedesktop.Notifications); that is not an error. show() raises
// FreedesktopNotifierError when setup() has not succeeded, or when the server rejects or does not
// answer the Notify call.
#pragma once

#include "dayvane/notifier_show_request.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <stdexcept>

namespace dayvane {

class FreedesktopNotifierError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FreedesktopNotifier : public QObject {
    Q_OBJECT
public:
    // Uses the process's session bus unless another connection is given (tests use private buses).
    explicit FreedesktopNotifier(QDBusConnection connection = QDBusConnection::sessionBus());

    // Remembers `appName` for show() and asks the server for its identity (GetServerInformation).
    // True when a server answered. `shortcutPolicy` has no meaning on this platform.
    QCoro::Task<bool> setup(QString appName, QString shortcutPolicy);

    // Sends Notify(app name, replaces 0, no icon, summary = title, body, actions (when the server
    // offers them), no hints, server's default timeout) and completes once the server has accepted
    // it. The app name is the request's, or the one given to setup() when the request has none.
    // Subtitle, identifier and silent have no counterpart in the interface and are not sent.
    // Throws FreedesktopNotifierError when the actions are not key/label pairs.
    QCoro::Task<void> show(NotifierShowRequest request);

    bool isReady() const { return _ready; }
    // Whether the server offers actions (from the last successful setup()).
    bool offersActions() const { return _offersActions; }
    // Called on the connection's thread for each action invoked on a notification shown here
    // (identifier of its request, action key).
    std::function<void(const QString& identifier, const QString& action)> onAction;
    // The server's name and version from the last successful setup(), e.g. "dunst 1.9.0".
    QString serverDescription() const { return _serverDescription; }

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    QDBusConnection _connection;
    std::map<uint, QString> _shown;  // server's notification id -> request identifier, while open
    bool _offersActions = false;
    QString _appName;
    QString _serverDescription;
    bool _ready = false;
};

}  // namespace dayvane
