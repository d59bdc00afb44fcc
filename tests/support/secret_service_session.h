// A desktop keyring for one test: a private D-Bus session bus (or one the test already has) with
// gnome-keyring-daemon serving org.freedesktop.secrets on it, its login keyring unlocked and kept
// in the HOME and XDG folders the test gives. No desktop or display is needed.
//
// While the object lives, DBUS_SESSION_BUS_ADDRESS of the test process points at that bus; the
// previous value comes back afterwards. Note that libsecret and QtDBus keep the first session
// connection a process makes, so a process should use one session at a time and run its keyring
// code only while it lives.
//
// Owner: the test; the daemons are its children, ended by their pids in the destructor (and by
// the kernel if the test dies first).
// Thread: the test's main thread.
// Failure: the constructor, store() and lookup() throw std::runtime_error naming what went wrong.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace dayvane {

namespace test {

using SecretAttributes = QList<QPair<QString, QString>>;

class SecretServiceSession {
public:
    // Where the keyring daemon keeps its files; made when missing (runtimeDir with mode 0700).
    struct Folders {
        QString home;
        QString dataHome;    // the keyring files land in <dataHome>/keyrings
        QString configHome;
        QString cacheHome;
        QString runtimeDir;  // the daemon's control socket; keep the path short (< 90 characters)
        // <root>/home, <root>/data, <root>/config, <root>/cache, <root>/runtime
        static Folders below(const QString& root);
    };
    struct Options {
        QString keyringPassword = QStringLiteral("keyring password");
        // Serve the secrets on this bus (for example a DesktopSession's) instead of starting one.
        QString busAddress;
    };

    SecretServiceSession(Folders folders, Options options);
    explicit SecretServiceSession(Folders folders) : SecretServiceSession(std::move(folders), Options{}) {}
    ~SecretServiceSession();
    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    QString busAddress() const { return busAddress_; }
    // For the test's children: the process's environment with the folders above and the bus.
    QProcessEnvironment environment() const { return environment_; }

    // `secret-tool store`: saves `secret` under `attributes`, as another program would.
    void store(const QString& label, const SecretAttributes& attributes, const QByteArray& secret) const;
    // `secret-tool lookup`: the secret stored under `attributes`, or none.
    std::optional<QByteArray> lookup(const SecretAttributes& attributes) const;

private:
    QTemporaryDir root_;
    Folders folders_;
    QProcess bus_;
    QProcess keyring_;
    QString busAddress_;
    QProcessEnvironment environment_;
    std::optional<QByteArray> savedBusAddress_;
};

// The files below `folder` (hidden ones and subfolders included, symbolic links not followed)
// whose bytes contain `needle`, as paths; empty when none does. Throws std::runtime_error when
// a file cannot be read, so a hidden secret is never missed silently.
QStringList filesContaining(const QString& folder, const QByteArray& needle);

}  // namespace test

}  // namespace dayvane
