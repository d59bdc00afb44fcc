/*
 * Subscribes to the login manager's PrepareForSleep signal on the system bus and turns its false
 * form, sent after waking, into resumed(). A separate asynchronous NameHasOwner query only reports
 * the absence of a login manager; it never undoes the subscription.
 */
#include "login1_resume_listener.h"

#include "log_sink.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <string>

namespace dayvane {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");

void reportOff(const char* why) {
    writeLine(std::string("quenmoor.dayvane.alarmhelper: Resume detection is off (") + why + ")");
}

}  // namespace

void Login1ResumeListener::start() {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        reportOff("no system bus");
        return;
    }
    bus.connect(kService, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    auto* watcher = new QDBusPendingCallWatcher(
        bus.interface()->asyncCall(QStringLiteral("NameHasOwner"), kService), this);
    // An error reply counts the same as no owner. The watcher is parented to this object, and
    // deleteLater frees it once its single reply has been read.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
        const QDBusPendingReply<bool> reply = *call;
        if (reply.isError() || !reply.value()) reportOff("no login manager");
        call->deleteLater();
    });
}

void Login1ResumeListener::onPrepareForSleep(bool start) {
    // PrepareForSleep carries true before sleeping and false after waking; only the waking form is
    // passed on.
    if (!start) emit resumed();
}

}  // namespace dayvane
