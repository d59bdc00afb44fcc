/*
 * Sets up a private secret service for one test: home and XDG folders, a dbus-daemon of its own
 * unless a bus address is given, and gnome-keyring-daemon with only its secrets component,
 * unlocked by a password written to its standard input. The constructor waits with gdbus until the
 * service name is owned, and only then points this process's DBUS_SESSION_BUS_ADDRESS at the bus.
 * The destructor stops the keyring, then the bus, and restores or unsets the variable. store() and
 * lookup() run secret-tool in the session's environment; filesContaining() scans a folder tree for
 * bytes.
 */
#include "secret_service_session.h"

#include "child_process.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <filesystem>
#include <stdexcept>

namespace dayvane {

namespace test {

namespace {

// Used for the bus address line and for the name wait; the outer qWaitFor allows 5 s more, so
// gdbus's own timeout ends first.
constexpr int kStartTimeoutMs = 20000;

[[noreturn]] void fail(const QString& message) { throw std::runtime_error(message.toStdString()); }

QStringList attributeArguments(const SecretAttributes& attributes) {
    QStringList arguments;
    // Attributes become alternating name/value arguments in their given order, for example
    // {{"service","x"},{"user","y"}} gives service x user y.
    for (const auto& [name, value] : attributes) arguments << name << value;
    return arguments;
}

}  // namespace

SecretServiceSession::Folders SecretServiceSession::Folders::below(const QString& root) {
    return {root + QStringLiteral("/home"), root + QStringLiteral("/data"), root + QStringLiteral("/config"),
            root + QStringLiteral("/cache"), root + QStringLiteral("/runtime")};
}

SecretServiceSession::SecretServiceSession(Folders folders, Options options)
    : root_(QDir::tempPath() + QStringLiteral("/dayvane-keyring-XXXXXX")), folders_(std::move(folders)) {
    if (!root_.isValid()) fail(QStringLiteral("cannot create a temporary folder"));
    for (const QString& folder : {folders_.home, folders_.dataHome, folders_.configHome, folders_.cacheHome,
                                  folders_.runtimeDir}) {
        // An empty path fails here instead of being treated as the working directory.
        if (folder.isEmpty() || !QDir().mkpath(folder)) fail(QStringLiteral("cannot create the folder ") + folder);
    }
    // Owner-only access, the mode the XDG base directory specification asks of XDG_RUNTIME_DIR.
    QFile::setPermissions(folders_.runtimeDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("HOME"), folders_.home);
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), folders_.dataHome);
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), folders_.configHome);
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), folders_.cacheHome);
    environment_.insert(QStringLiteral("XDG_RUNTIME_DIR"), folders_.runtimeDir);

    busAddress_ = options.busAddress;
    // A given bus address is reused as is, and then no dbus-daemon is started or stopped.
    if (busAddress_.isEmpty()) {
        const QString configPath = root_.filePath(QStringLiteral("bus.conf"));
        QFile config(configPath);
        if (!config.open(QIODevice::WriteOnly) || config.write(privateBusConfig(QStringLiteral("session"), root_.path()).toUtf8()) < 0)
            fail(QStringLiteral("cannot write the bus configuration"));
        config.close();
        bus_.setStandardErrorFile(root_.filePath(QStringLiteral("bus.log")));
        // --nofork keeps the daemon a child that stopChild() can end, and --print-address=1 writes
        // the address to standard output, where readFirstLine() takes it.
        startChild(bus_, QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")},
                   environment_);
        busAddress_ = readFirstLine(bus_, kStartTimeoutMs);
        if (busAddress_.isEmpty()) fail(QStringLiteral("dbus-daemon did not report its address"));
    }
    environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);

    // A fresh data folder gets a login keyring with this password, an existing one is unlocked
    // with it; the daemon reads the password from its standard input up to the end.
    const QString keyringLog = root_.filePath(QStringLiteral("gnome-keyring.log"));
    keyring_.setProcessChannelMode(QProcess::MergedChannels);
    keyring_.setStandardOutputFile(keyringLog);
    startChild(keyring_, QStringLiteral("gnome-keyring-daemon"),
               {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")},
               environment_);
    keyring_.write(options.keyringPassword.toUtf8());
    // Closing the write channel ends the input, which the daemon reads up to its end.
    keyring_.closeWriteChannel();

    QProcess wait;
    startChild(wait, QStringLiteral("gdbus"),
               {QStringLiteral("wait"), QStringLiteral("--address"), busAddress_, QStringLiteral("--timeout"),
                QString::number(kStartTimeoutMs / 1000), QStringLiteral("org.freedesktop.secrets")},
               environment_);
    const bool settled = QTest::qWaitFor(
        [&] { return wait.state() == QProcess::NotRunning || keyring_.state() == QProcess::NotRunning; },
        kStartTimeoutMs + 5000);
    // Success needs gdbus to exit normally with 0 while the keyring still runs; a keyring that
    // exited, or a wait that timed out, counts as failure.
    const bool owned = settled && wait.state() == QProcess::NotRunning && wait.exitStatus() == QProcess::NormalExit &&
                       wait.exitCode() == 0 && keyring_.state() != QProcess::NotRunning;
    // Ends gdbus if the outer wait timed out first.
    stopChild(wait);
    if (!owned) {
        QFile log(keyringLog);
        log.open(QIODevice::ReadOnly);
        fail(QStringLiteral("gnome-keyring-daemon did not take org.freedesktop.secrets: ") +
             QString::fromLocal8Bit(log.readAll()));
    }
    // Only now: a constructor that throws leaves the process's environment as it was.
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) savedBusAddress_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress_.toUtf8());
}

SecretServiceSession::~SecretServiceSession() {
    // The keyring is ended before the bus it is connected to.
    stopChild(keyring_);
    stopChild(bus_);
    if (savedBusAddress_) qputenv("DBUS_SESSION_BUS_ADDRESS", *savedBusAddress_);
    else qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

void SecretServiceSession::store(const QString& label, const SecretAttributes& attributes,
                                 const QByteArray& secret) const {
    // The secret goes to runTool separately from the argument list, not on the command line.
    const ToolResult stored = runTool(QStringLiteral("secret-tool"),
                                      QStringList{QStringLiteral("store"), QStringLiteral("--label=") + label} +
                                          attributeArguments(attributes),
                                      environment_, secret);
    if (stored.exitCode != 0) fail(QStringLiteral("secret-tool store failed: ") + QString::fromLocal8Bit(stored.errors));
}

std::optional<QByteArray> SecretServiceSession::lookup(const SecretAttributes& attributes) const {
    const ToolResult found = runTool(QStringLiteral("secret-tool"),
                                     QStringList{QStringLiteral("lookup")} + attributeArguments(attributes), environment_);
    // secret-tool exits with 1 both when nothing matches and when it cannot ask the service;
    // the latter says why on its error output.
    if (found.exitCode == 1 && found.errors.trimmed().isEmpty()) return std::nullopt;
    if (found.exitCode != 0) fail(QStringLiteral("secret-tool lookup failed: ") + QString::fromLocal8Bit(found.errors));
    return found.output;
}

QStringList filesContaining(const QString& folder, const QByteArray& needle) {
    namespace fs = std::filesystem;
    QStringList hits;
    std::error_code error;
    fs::recursive_directory_iterator it(folder.toStdString(), error), end;
    if (error) fail(QStringLiteral("cannot list ") + folder);
    // increment() reports errors through `error`, which is checked at the top of the next pass.
    for (; it != end; it.increment(error)) {
        if (error) fail(QStringLiteral("cannot list below ") + folder);
        // Only regular files hold bytes; a pipe or socket would block the read.
        if (!fs::is_regular_file(it->symlink_status())) continue;
        const QString path = QString::fromStdString(it->path().string());
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read ") + path);
        // Each regular file is read whole; a file that cannot be opened throws instead of being
        // skipped.
        if (file.readAll().contains(needle)) hits.append(path);
    }
    return hits;
}

}  // namespace test

}  // namespace dayvane
