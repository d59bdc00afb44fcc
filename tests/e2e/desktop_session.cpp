/*
 * Builds a private desktop for the end-to-end tests: a temporary root holding home and XDG
 * folders, an Xvfb display, a private dbus-daemon, and optionally openbox and dunst. start must
 * come first, and it builds everything in order, because each server needs the variables set
 * before it. setVariable sets each variable twice: in the test process through qputenv, which
 * plain children such as QProcess::execute inherit, and in environment_, which startProcess and
 * run give to every child. The named D-Bus connection is made lazily from busAddress_. The
 * destructor disconnects, stops the clients before the servers they use, and puts back every
 * variable it changed.
 */
#include "desktop_session.h"

#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include <csignal>
#include <stdexcept>

#include <sys/prctl.h>
#include <unistd.h>

namespace dayvane {

namespace test {

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// dunstctl's history JSON wraps every field in an object whose "data" member holds the value; a
// missing key or member yields an empty string.
QString jsonText(const QJsonObject& entry, const char* key) {
    return entry.value(QLatin1String(key)).toObject().value(QStringLiteral("data")).toString();
}

}  // namespace

// The XXXXXX is replaced with a unique suffix. Because the destructor body stops every server
// first, the folder is removed after they are gone.
DesktopSession::DesktopSession() : root_(QDir::tempPath() + QStringLiteral("/dayvane-e2e-XXXXXX")) {}

// Disconnecting first and stopping dunst and openbox before the bus and Xvfb keeps each client
// from outliving the server it talks to.
DesktopSession::~DesktopSession() {
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
    stop(dunst_);
    stop(windowManager_);
    stop(bus_);
    stop(xvfb_);
    // Each variable gets back the value it had before the session, or is unset again if it had
    // none.
    for (auto it = savedVariables_.begin(); it != savedVariables_.end(); ++it) {
        if (it.value()) qputenv(it.key().constData(), *it.value());
        else qunsetenv(it.key().constData());
    }
}

QString DesktopSession::home() const { return root_.path() + QStringLiteral("/home"); }

// Only the first call for a name records the old value, so a variable set twice is still restored
// to what it was before the session.
void DesktopSession::setVariable(const char* name, const QString& value) {
    if (!savedVariables_.contains(name)) {
        savedVariables_.insert(name, qEnvironmentVariableIsSet(name)
                                         ? std::optional<QByteArray>(qgetenv(name))
                                         : std::nullopt);
    }
    qputenv(name, value.toLocal8Bit());
    environment_.insert(QString::fromLatin1(name), value);
}

QString DesktopSession::start(Options options) {
    if (!root_.isValid()) return QStringLiteral("cannot create a temporary folder");
    // The environment is rebuilt from the test process's current variables on each start, before
    // the session's own are added.
    environment_ = QProcessEnvironment::systemEnvironment();

    const QString base = root_.path();
    for (const char* dir : {"home", "config", "data", "cache", "state", "runtime", "bus"}) {
        if (!QDir().mkpath(base + QLatin1Char('/') + QLatin1String(dir)))
            return QStringLiteral("cannot create ") + QLatin1String(dir);
    }
    // The runtime folder is made owner-only (0700), which the XDG base directory rules require of
    // XDG_RUNTIME_DIR.
    QFile::setPermissions(base + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setVariable("HOME", base + QStringLiteral("/home"));
    setVariable("XDG_CONFIG_HOME", base + QStringLiteral("/config"));
    setVariable("XDG_DATA_HOME", base + QStringLiteral("/data"));
    setVariable("XDG_CACHE_HOME", base + QStringLiteral("/cache"));
    setVariable("XDG_STATE_HOME", base + QStringLiteral("/state"));
    setVariable("XDG_RUNTIME_DIR", base + QStringLiteral("/runtime"));

    // Xvfb chooses a free display itself and writes its number once it accepts connections.
    if (QString error = startProcess(xvfb_, QStringLiteral("Xvfb"),
                                     {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                      QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                      QStringLiteral("tcp"), QStringLiteral("-screen"),
                                      QStringLiteral("0"), QStringLiteral("1024x768x24")});
        !error.isEmpty())
        return error;
    // With -displayfd 1, Xvfb writes its display number to stdout, so a reported 99, for example,
    // becomes DISPLAY :99.
    const QString displayNumber = readFirstLine(xvfb_, 20000);
    if (displayNumber.isEmpty()) return QStringLiteral("Xvfb did not report a display");
    display_ = QLatin1Char(':') + displayNumber;
    setVariable("DISPLAY", display_);

    const QString configPath = base + QStringLiteral("/bus.conf");
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly) ||
        config.write(privateBusConfig(QStringLiteral("session"), base + QStringLiteral("/bus")).toUtf8()) < 0)
        return QStringLiteral("cannot write the bus configuration");
    config.close();
    // --print-address=1 makes the daemon print its address on stdout, which is read next and
    // becomes DBUS_SESSION_BUS_ADDRESS.
    if (QString error = startProcess(bus_, QStringLiteral("dbus-daemon"),
                                     {QStringLiteral("--config-file=") + configPath,
                                      QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        !error.isEmpty())
        return error;
    busAddress_ = readFirstLine(bus_, 20000);
    if (busAddress_.isEmpty()) return QStringLiteral("dbus-daemon did not report its address");
    setVariable("DBUS_SESSION_BUS_ADDRESS", busAddress_);

    if (options.windowManager) {
        if (QString error = startProcess(windowManager_, QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
            !error.isEmpty())
            return error;
        // A window manager announces itself on the root window once it manages the screen.
        const auto managing = [this] {
            QProcess xprop;
            xprop.setProcessEnvironment(environment_);
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            return xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id");
        };
        // The wait also ends if openbox exits. managing() is checked again so that both a timeout
        // and an early exit are reported as an error, together with openbox's stderr.
        if (!QTest::qWaitFor([&] { return managing() || windowManager_.state() == QProcess::NotRunning; }, 20000) ||
            !managing()) {
            return QStringLiteral("openbox did not start managing the display: ") +
                   QString::fromLocal8Bit(windowManager_.readAllStandardError());
        }
    }

    // Without the notificationServer option the session is complete at this point, and an empty
    // string means success.
    if (!options.notificationServer) return {};
    return startNotificationServer();
}

QString DesktopSession::startNotificationServer() {
    QDBusConnection bus = connection();
    if (!bus.isConnected()) return QStringLiteral("cannot connect to the private bus");
    bool registered = false;
    // The watcher is connected before dunst starts, so a name taken very quickly is not missed.
    QDBusServiceWatcher watcher(kNotifications, bus, QDBusServiceWatcher::WatchForRegistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { registered = true; });
    if (QString error = startProcess(dunst_, QStringLiteral("dunst"), {}); !error.isEmpty()) return error;
    if (!QTest::qWaitFor([&] { return registered || dunst_.state() == QProcess::NotRunning; }, 20000) ||
        !registered) {
        return QStringLiteral("dunst did not take the notification service name: ") +
               QString::fromLocal8Bit(dunst_.readAllStandardError());
    }
    return {};
}

QString DesktopSession::startProcess(QProcess& process, const QString& program,
                                     const QStringList& arguments) {
    process.setProcessEnvironment(environment_);
    // A test that crashes or is killed by a timeout never runs the destructor: the kernel ends
    // its servers instead (SIGTERM lets Xvfb remove its lock file and socket).
    const pid_t parent = getpid();
    // The modifier runs in the forked child before exec. If the test process died between the fork
    // and the prctl call, getppid no longer matches and the child exits at once, instead of
    // running on without a parent.
    process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
    });
    process.setWorkingDirectory(home());
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) return program + QStringLiteral(" did not start: ") + process.errorString();
    return {};
}


// Sends SIGTERM first and allows 5 s for it; SIGKILL is used only if the process is still running
// after that.
void DesktopSession::stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void DesktopSession::stopNotificationServer() {
    stop(dunst_);
    // The bus lets go of the name when it notices the closed connection, which need not come
    // before the next call of a client.
    QDBusConnectionInterface* bus = connection().interface();
    (void)QTest::qWaitFor([&] { return !bus || !bus->isServiceRegistered(kNotifications).value(); }, 10000);
}

// Qt keeps named connections for the whole process. A UUID-based name keeps each session's
// connection apart, and later calls reuse the same one.
QDBusConnection DesktopSession::connection() {
    if (connectionName_.isEmpty()) {
        connectionName_ = QStringLiteral("dayvane-e2e-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDBusConnection::connectToBus(busAddress_, connectionName_);
    }
    return QDBusConnection(connectionName_);
}

// The timeout applies to starting and to finishing separately. Both a timeout (after killing the
// child) and a non-zero or crashed exit throw std::runtime_error, the second with the command line
// and its stderr.
QByteArray DesktopSession::run(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment_);
    process.setWorkingDirectory(home());
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs) || !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        throw std::runtime_error((program + QStringLiteral(" did not finish")).toStdString());
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) +
                                  QStringLiteral(" failed: ") +
                                  QString::fromLocal8Bit(process.readAllStandardError()))
                                     .toStdString());
    }
    return process.readAllStandardOutput();
}

QString DesktopSession::findVisibleWindow(const QString& namePattern) {
    try {
        const QStringList ids = QString::fromLatin1(run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), namePattern}))
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The last id listed is returned, trimmed.
        return ids.isEmpty() ? QString() : ids.last().trimmed();
    } catch (const std::exception&) {
        return QString();  // xdotool exits with 1 while there is none
    }
}

QList<DesktopSession::ShownNotification> DesktopSession::dunstHistory() {
    // Closing all notifications first moves those still on screen into dunst's history, so the
    // history read next includes them.
    run(QStringLiteral("dunstctl"), {QStringLiteral("close-all")});
    const QJsonDocument document = QJsonDocument::fromJson(run(QStringLiteral("dunstctl"), {QStringLiteral("history")}));
    QList<ShownNotification> result;
    const QJsonArray groups = document.object().value(QStringLiteral("data")).toArray();
    for (const QJsonValue& group : groups) {
        for (const QJsonValue& value : group.toArray()) {
            const QJsonObject entry = value.toObject();
            // Every entry of every group is appended as summary, body and application name, in
            // that order.
            result.append({jsonText(entry, "summary"), jsonText(entry, "body"), jsonText(entry, "appname")});
        }
    }
    return result;
}

}  // namespace test

}  // namespace dayvane
