// A stand-in for the login manager on a private system bus: its own dbus-daemon, whose address
// goes to the programs under test as DBUS_SYSTEM_BUS_ADDRESS, and a connection of the test that
// owns org.freedesktop.login1 and emits org.freedesktop.login1.Manager.PrepareForSleep from
// /org/freedesktop/login1, as the real one does around a suspend.
//
// The bus daemon is a child of the test, ended on destruction (and by the kernel if the test dies).
// Thread: the test's main thread. Failure: start() returns what could not be started.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace dayvane {

namespace test {

class StandInLoginManager {
public:
    StandInLoginManager();
    ~StandInLoginManager();
    StandInLoginManager(const StandInLoginManager&) = delete;
    StandInLoginManager& operator=(const StandInLoginManager&) = delete;

    // Starts the bus; with `ownName`, takes the login manager's name on it.
    QString start(bool ownName = true);
    QString busAddress() const { return address_; }

    // PrepareForSleep(true) before a suspend, PrepareForSleep(false) after the wake.
    bool prepareForSleep(bool sleeping);

    // Waits until a client has asked whether the login manager is there (NameHasOwner), which a
    // listener does right after subscribing to its signals: from then on it hears them. Seen
    // through a dbus-monitor started with the bus.
    bool waitForListener(int timeoutMs);

private:
    QTemporaryDir root_;
    QProcess bus_;
    QProcess monitor_;
    QByteArray monitored_;
    QString address_;
    QString connectionName_;
};

}  // namespace test

}  // namespace dayvane
