#include "stand_in_login_manager.h"

#include "desktop_session.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QTest>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace dayvane {

namespace test {

StandInLoginManager::StandInLoginManager() = default;

// The monitor is ended before the bus it listens on; a process that never started or already ended
// is skipped, and one that ignores terminate for 5 s is killed.
StandInLoginManager::~StandInLoginManager() {
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
    for (QProcess* process : {&monitor_, &bus_}) {
        if (process->state() == QProcess::NotRunning) continue;
        process->terminate();
        if (!process->waitForFinished(5000)) process->kill();
        process->waitForFinished(2000);
    }
}

QString StandInLoginManager::start(bool ownName) {
    if (!root_.isValid()) return QStringLiteral("no temporary folder");
    const QString configPath = root_.filePath(QStringLiteral("system-bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(privateBusConfig(QStringLiteral("system"), root_.path()).toUtf8()) < 0)
        return QStringLiteral("cannot write the bus configuration");
    config.close();
    const pid_t parent = getpid();
    for (QProcess* process : {&bus_, &monitor_}) {
        // Runs in the child before exec: the kernel sends SIGTERM when the test dies, and the
        // getppid check covers a test that died before prctl took effect.
        process->setChildProcessModifier([parent] {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
        });
    }
    // --print-address=1 writes the address to standard output; --nofork keeps the daemon as the
    // test's own child.
    bus_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + configPath,
                                                QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!bus_.waitForStarted(10000)) return QStringLiteral("dbus-daemon did not start");
    QByteArray line;
    while (!line.contains('\n') && bus_.waitForReadyRead(20000)) line += bus_.readAllStandardOutput();
    address_ = QString::fromLocal8Bit(line.left(line.indexOf('\n'))).trimmed();
    if (address_.isEmpty()) return QStringLiteral("dbus-daemon did not report its address");

    // The match rule keeps only NameHasOwner calls, whose argument shows up as a quoted string in
    // the output.
    monitor_.start(QStringLiteral("dbus-monitor"),
                   {QStringLiteral("--address"), address_,
                    QStringLiteral("type='method_call',interface='org.freedesktop.DBus',member='NameHasOwner'")});
    if (!monitor_.waitForStarted(10000)) return QStringLiteral("dbus-monitor did not start");

    connectionName_ = QStringLiteral("stand-in-login1-") + QString::number(quintptr(this));
    QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
    if (!bus.isConnected()) return QStringLiteral("cannot connect to the stand-in system bus");
    if (ownName && !bus.registerService(QStringLiteral("org.freedesktop.login1")))
        return QStringLiteral("cannot own org.freedesktop.login1");
    return {};
}

bool StandInLoginManager::waitForListener(int timeoutMs) {
    return QTest::qWaitFor(
        [&] {
            // Reading drains the pipe, so output is kept in monitored_ across calls and a line
            // split between reads still matches.
            monitored_ += monitor_.readAllStandardOutput();
            return monitored_.contains("string \"org.freedesktop.login1\"");
        },
        timeoutMs);
}

bool StandInLoginManager::prepareForSleep(bool sleeping) {
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                     QStringLiteral("org.freedesktop.login1.Manager"),
                                                     QStringLiteral("PrepareForSleep"));
    signal << sleeping;
    // Looks the connection up by name; send returns whether the message could be queued.
    return QDBusConnection(connectionName_).send(signal);
}

}  // namespace test

}  // namespace dayvane
