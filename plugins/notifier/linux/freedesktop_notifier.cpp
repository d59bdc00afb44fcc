/*
 * Sends desktop notifications to org.freedesktop.Notifications over the given D-Bus connection and
 * maps a server's action signals back to request identifiers. The constructor subscribes to
 * ActionInvoked and NotificationClosed. setup must then succeed: it records the server
 * description, whether the server offers actions, and readiness. show sends Notify and, only when
 * actions went out, remembers the returned notification id against the request identifier in
 * _shown. actionInvoked looks ids up there to call onAction, and notificationClosed drops them.
 */
#include "freedesktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>
#include <qcoro/qcorodbuspendingcall.h>

namespace dayvane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage notificationsCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

// Notifications shown but never closed (a server that keeps them) are forgotten past this many.
constexpr std::size_t kShownKept = 500;

// The signal subscriptions do not depend on setup, and signals for ids not held in _shown are
// ignored.
FreedesktopNotifier::FreedesktopNotifier(QDBusConnection connection)
    : _connection(std::move(connection)) {
    _connection.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                        SLOT(actionInvoked(uint, QString)));
    _connection.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                        SLOT(notificationClosed(uint, uint)));
}

void FreedesktopNotifier::actionInvoked(uint id, const QString& action) {
    auto it = _shown.find(id);
    if (it == _shown.end()) return;  // another program's notification
    const QString identifier = it->second;
    if (onAction) onAction(identifier, action);
}

// The close reason is ignored. An id that is not held erases nothing.
void FreedesktopNotifier::notificationClosed(uint id, uint /*reason*/) { _shown.erase(id); }

QCoro::Task<bool> FreedesktopNotifier::setup(QString appName, QString /*shortcutPolicy*/) {
    _appName = appName;
    // State is reset before anything is awaited, so a failed setup leaves show refusing to run.
    _ready = false;
    _serverDescription.clear();
    if (!_connection.isConnected()) co_return false;

    // A bus that cannot start the server answers at once with ServiceUnknown; one that can
    // start it (a service file) answers after the server is up.
    QDBusPendingCall pending =
        _connection.asyncCall(notificationsCall(QStringLiteral("GetServerInformation")));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) co_return false;

    const QList<QVariant> args = reply.arguments();
    // The reply's arguments are name, vendor, version and spec version. Name and version are
    // joined, for example "dunst 1.9.0".
    if (args.size() >= 3) _serverDescription = args[0].toString() + QLatin1Char(' ') + args[2].toString();
    QDBusPendingCall asked = _connection.asyncCall(notificationsCall(QStringLiteral("GetCapabilities")));
    const QDBusMessage capabilities = co_await asked;
    // A failed GetCapabilities call only turns actions off; the server still counts as ready.
    _offersActions = capabilities.type() == QDBusMessage::ReplyMessage &&
                     capabilities.arguments().value(0).toStringList().contains(QStringLiteral("actions"));
    _ready = true;
    co_return true;
}

QCoro::Task<void> FreedesktopNotifier::show(NotifierShowRequest request) {
    if (!_ready) {
        throw FreedesktopNotifierError(
            "cannot show a notification: no notification server was found at set-up");
    }
    // Checked before the capability filter, so three entries are rejected even by a server that
    // would receive no actions.
    if (request.actions.size() % 2 != 0) {
        throw FreedesktopNotifierError("cannot show a notification: its actions must be pairs of key and label");
    }
    // With a server that offers no actions, the list is dropped and the id is never remembered.
    const QStringList actions = _offersActions ? request.actions : QStringList();
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    call << (request.appName.isEmpty() ? _appName : request.appName)  // app_name
         << uint(0)                                                   // replaces_id
         << QString()                                                 // app_icon
         << request.title                                             // summary
         << request.body                                              // body
         << actions                                                   // actions
         << QVariantMap()                                             // hints
         << int(-1);                                                  // expire_timeout: server default
    QDBusPendingCall pending = _connection.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw FreedesktopNotifierError(("notification server refused the notification: " +
                                        reply.errorName() + ": " + reply.errorMessage())
                                           .toStdString());
    }
    if (!actions.isEmpty()) {
        // At the limit, the entry with the lowest id is dropped, because the map is ordered by id.
        if (_shown.size() >= kShownKept) _shown.erase(_shown.begin());
        // The first argument of Notify's reply is the server's id for the new notification.
        _shown[reply.arguments().value(0).toUInt()] = request.identifier;
    }
}

}  // namespace dayvane
