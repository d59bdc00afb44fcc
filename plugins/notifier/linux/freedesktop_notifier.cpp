#include "freedesktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>
#include <qcoro/qcorodbuspendingcall.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

QDBusMessage notificationsCall(const QString& method) {
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

FreedesktopNotifier::FreedesktopNotifier(QDBusConnection connection)
    : connection_(std::move(connection)) {}

QCoro::Task<bool> FreedesktopNotifier::setup(QString appName, QString /*shortcutPolicy*/) {
    appName_ = appName;
    ready_ = false;
    serverDescription_.clear();
    if (!connection_.isConnected()) co_return false;

    // A bus that cannot start the server answers at once with ServiceUnknown; one that can
    // start it (a service file) answers after the server is up.
    QDBusPendingCall pending =
        connection_.asyncCall(notificationsCall(QStringLiteral("GetServerInformation")));
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) co_return false;

    const QList<QVariant> args = reply.arguments();
    if (args.size() >= 3) serverDescription_ = args[0].toString() + QLatin1Char(' ') + args[2].toString();
    ready_ = true;
    co_return true;
}

QCoro::Task<void> FreedesktopNotifier::show(NotifierShowRequest request) {
    if (!ready_) {
        throw FreedesktopNotifierError(
            "cannot show a notification: no notification server was found at set-up");
    }
    QDBusMessage call = notificationsCall(QStringLiteral("Notify"));
    call << (request.appName.isEmpty() ? appName_ : request.appName)  // app_name
         << uint(0)                                                   // replaces_id
         << QString()                                                 // app_icon
         << request.title                                             // summary
         << request.body                                              // body
         << QStringList()                                             // actions
         << QVariantMap()                                             // hints
         << int(-1);                                                  // expire_timeout: server default
    QDBusPendingCall pending = connection_.asyncCall(call);
    const QDBusMessage reply = co_await pending;
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw FreedesktopNotifierError(("notification server refused the notification: " +
                                        reply.errorName() + ": " + reply.errorMessage())
                                           .toStdString());
    }
}
