#include "single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

namespace dayvane {

namespace {
// A running Dayvane answers at once from its event loop; this only bounds a hung one.
constexpr int kActivateTimeoutMs = 10000;
// The owner may end between our request and our call; then the name is asked for again.
constexpr int kAttempts = 3;
}  // namespace

SingleInstance::SingleInstance(std::function<void()> onActivate) : _onActivate(std::move(onActivate)) {}

void SingleInstance::Activate(const QVariantMap&) {
    if (_onActivate) _onActivate();
}

SingleInstance::Outcome SingleInstance::Claim() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return Outcome::NoSessionBus;
    const QString name = QString::fromLatin1(kServiceName);
    const QString path = QString::fromLatin1(kObjectPath);
    bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
            name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (!reply.isValid()) {
            // A bus that refuses the name altogether: no other Dayvane can hold it either.
            _error = reply.error().message();
            return Outcome::NoSessionBus;
        }
        if (reply.value() == QDBusConnectionInterface::ServiceRegistered) return Outcome::First;

        QDBusMessage call = QDBusMessage::createMethodCall(name, path, QStringLiteral("org.freedesktop.Application"),
                                                           QStringLiteral("Activate"));
        call << QVariantMap();
        const QDBusMessage answer = bus.call(call, QDBus::Block, kActivateTimeoutMs);
        if (answer.type() == QDBusMessage::ReplyMessage) return Outcome::OtherActivated;
        _error = answer.errorMessage();
        if (answer.errorName() != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") &&
            answer.errorName() != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
            break;
    }
    return Outcome::OtherDidNotAnswer;
}

}  // namespace dayvane
