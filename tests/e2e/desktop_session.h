// A private desktop for one end-to-end test: its own temporary HOME and XDG folders, its own Xvfb
// display (picked by Xvfb itself), its own D-Bus session bus that starts no services on demand,
// and, when asked for, a real notification server (dunst) on that bus and a real window manager
// (openbox, with its default configuration) on that display.
//
// The test process's environment points at the private desktop while the object lives (HOME,
// XDG_*, DISPLAY, DBUS_SESSION_BUS_ADDRESS) and is restored afterwards. Every process started here
// is a child of the test and is ended by its own pid on destruction.
//
// Thread: the test's main thread, with a Qt event loop available (waits spin it).
// Failure: start() returns a description of what could not be started (empty on success).
#pragma once

#include "child_process.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace dayvane {

namespace test {


class DesktopSession {
public:
    struct Options {
        bool notificationServer = true;  // start dunst and wait until it owns its bus name
        bool windowManager = false;      // start openbox (frames, gravity) and wait until it manages
    };

    DesktopSession();
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    QString start(Options options);
    QString start() { return start(Options{}); }

    QString busAddress() const { return busAddress_; }
    QString display() const { return display_; }
    QString home() const;
    // A connection of this process to the private bus (made on first use).
    QDBusConnection connection();
    // The environment children of the test get: the process's own, with the private folders,
    // display and bus.
    QProcessEnvironment environment() const { return environment_; }

    // Runs `program` inside the session and returns its standard output; throws
    // std::runtime_error when it does not exit with 0 within `timeoutMs`.
    QByteArray run(const QString& program, const QStringList& arguments, int timeoutMs = 10000);

    // The id of the last visible window whose name matches `namePattern` (xdotool's regular
    // expression), or an empty string while there is none. Does not wait.
    QString findVisibleWindow(const QString& namePattern);

    // Closes dunst's open notifications and returns its history as (summary, body, appname)
    // triples, newest first.
    struct ShownNotification {
        QString summary;
        QString body;
        QString appName;
    };
    QList<ShownNotification> dunstHistory();

    // Starts dunst now (a session started without it: a server that comes up after the program)
    // and waits until it owns its bus name; returns what went wrong, empty on success.
    QString startNotificationServer();
    // Ends the notification server now and waits until its name is free (the bus and display
    // stay).
    void stopNotificationServer();

private:
    QString startProcess(QProcess& process, const QString& program, const QStringList& arguments);
    void setVariable(const char* name, const QString& value);
    void stop(QProcess& process);

    QTemporaryDir root_;
    QProcess xvfb_;
    QProcess bus_;
    QProcess dunst_;
    QProcess windowManager_;
    QString busAddress_;
    QString display_;
    QString connectionName_;
    QProcessEnvironment environment_;
    QHash<QByteArray, std::optional<QByteArray>> savedVariables_;
};

}  // namespace test

}  // namespace dayvane
