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

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection connection)
    : _connection(std::move(connection)) {}

QCoro::Task<bool> FreedesktopNotifier::setup(QString appName, QString /*shortcutPolicy*/) {
    _appName = appName;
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
    if (args.size() >= 3) _serverDescription = args[0].toString() + QLatin1Char(' ') + args[2].toString();
    _ready = true;
    co_return true;
}

QCoro::Task<void> FreedesktopNotifier::show(NotifierShowRequest request) {
    if (!_ready) {
        throw FreedesktopNotifierError(
            "cannot show a notification: no notification server was found at set-up");
    }
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    call << (request.appName.isEmpty() ? _appName : request.appName)  // app_name
         << uint(0)                                                   // replaces_id
         << QString()                                                 // app_icon
         << request.title                                             // summary
         << request.body                                              // body
         << QStringList()                                             // actions
         << QVariantMap()                                             // hints
         << int(-1);                                                  // expire_timeout: server default
    QDBusPendingCall pending = _connection.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw FreedesktopNotifierError(("notification server refused the notification: " +
                                        reply.errorName() + ": " + reply.errorMessage())
                                           .toStdString());
    }
}

}  // namespace dayvane
