// A stand-in notification server for tests that must see the exact Notify call: it owns
// org.freedesktop.Notifications on its own connection to a private bus, records every message
// addressed to /org/freedesktop/Notifications, and answers Notify with increasing ids and
// GetServerInformation with "capture".
//
// The code under test must call it asynchronously (both live on the test's thread).
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QList>

#include <functional>

namespace dayvane {

namespace test {

class NotificationCapture : public QDBusVirtualObject {
public:
    // Connects to `busAddress` under its own connection name and takes the service name.
    explicit NotificationCapture(const QString& busAddress);
    ~NotificationCapture() override;

    bool isServing() const { return serving_; }
    const QList<QDBusMessage>& notifyCalls() const { return notifyCalls_; }
    // Called with each Notify message as it arrives, before the reply is sent.
    std::function<void(const QDBusMessage&)> onNotify;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString connectionName_;
    bool serving_ = false;
    uint nextId_ = 1;
    QList<QDBusMessage> notifyCalls_;
};

}  // namespace test

}  // namespace dayvane
