// Starting and ending the servers a test runs as its children (Radicale, Xvfb, dbus-daemon,
// gnome-keyring-daemon), reading what they print first, and running the short command-line tools
// it asks them with.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>
#include <stdexcept>

#include <sys/prctl.h>
#include <unistd.h>

namespace dayvane {

namespace test {

// Starts `program`; throws std::runtime_error when it cannot be started. A test that crashes or is
// killed by CTest's timeout never runs its destructors: the kernel then sends the child SIGTERM.
inline void startChild(QProcess& process, const QString& program, const QStringList& arguments,
                       const QProcessEnvironment& environment) {
    process.setProcessEnvironment(environment);
    const pid_t parent = getpid();
    process.setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
    });
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        throw std::runtime_error((program + QStringLiteral(" did not start: ") + process.errorString()).toStdString());
    }
}

// SIGTERM, then SIGKILL when it is still there after five seconds; returns once it is gone.
inline void stopChild(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// The first line `process` writes to standard output, without its line end; empty when none comes
// within `timeoutMs` or the process ends first.
inline QString readFirstLine(QProcess& process, int timeoutMs) {
    QByteArray data;
    QElapsedTimer timer;
    timer.start();
    while (!data.contains('\n')) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0 || process.state() == QProcess::NotRunning) return {};
        if (process.waitForReadyRead(int(left))) data += process.readAllStandardOutput();
    }
    return QString::fromUtf8(data.left(data.indexOf('\n'))).trimmed();
}

// The configuration of a private dbus-daemon of `type` ("session" or "system") listening in
// `socketDir`. It has no service directories, so nothing is started on demand and a test decides
// which services exist; every client may own any name and eavesdrop.
inline QString privateBusConfig(const QString& type, const QString& socketDir) {
    return QStringLiteral(
               "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig>\n"
               "  <type>%1</type>\n"
               "  <listen>unix:dir=%2</listen>\n"
               "  <auth>EXTERNAL</auth>\n"
               "  <policy context=\"default\">\n"
               "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
               "    <allow eavesdrop=\"true\"/>\n"
               "    <allow own=\"*\"/>\n"
               "  </policy>\n"
               "</busconfig>\n")
        .arg(type, socketDir);
}

struct ToolResult {
    int exitCode = -1;  // -1: it crashed or did not finish in time
    QByteArray output;
    QByteArray errors;
};

// Runs a short command-line tool to its end, with `input` on its standard input.
inline ToolResult runTool(const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment, const QByteArray& input = {},
                          int timeoutMs = 30000) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ToolResult result;
    if (!process.waitForStarted(timeoutMs)) {
        result.errors = (program + QStringLiteral(" did not start: ") + process.errorString()).toLocal8Bit();
        return result;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        result.errors = (program + QStringLiteral(" did not finish")).toLocal8Bit();
        return result;
    }
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    if (process.exitStatus() == QProcess::NormalExit) result.exitCode = process.exitCode();
    return result;
}

}  // namespace test

}  // namespace dayvane
