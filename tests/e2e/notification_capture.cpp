#include "notification_capture.h"

#include <QUuid>

namespace dayvane {

namespace test {

// The UUID suffix gives each capture its own connection name, so a second capture gets a separate
// connection rather than the first one's.
NotificationCapture::NotificationCapture(const QString& busAddress)
    : connectionName_(QStringLiteral("capture-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    QDBusConnection connection = QDBusConnection::connectToBus(busAddress, connectionName_);
    // The && chain stops at the first failing step, so the service name is not taken when the
    // object could not be registered.
    serving_ = connection.isConnected() &&
               connection.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
               connection.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

NotificationCapture::~NotificationCapture() {
    QDBusConnection connection(connectionName_);
    connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(connectionName_);
}

QString NotificationCapture::introspect(const QString&) const { return {}; }

bool NotificationCapture::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.member() == QLatin1String("Notify")) {
        notifyCalls_.append(message);
        if (onNotify) onNotify(message);
        // The reply carries the current id and the counter then moves on, so the first Notify gets
        // 1 and the second gets 2.
        connection.send(message.createReply(QVariant::fromValue(nextId_++)));
        return true;
    }
    if (message.member() == QLatin1String("GetServerInformation")) {
        connection.send(message.createReply(QList<QVariant>{
            QStringLiteral("capture"), QStringLiteral("dayvane"), QStringLiteral("1.0"), QStringLiteral("1.2")}));
        return true;
    }
    // Any other member, such as an introspection call, is reported back to Qt D-Bus as not
    // handled.
    return false;
}

}  // namespace test

}  // namespace dayvane
