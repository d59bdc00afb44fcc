// Starting and ending the servers a test runs as its children (Radicale, dbus-daemon,
// gnome-keyring-daemon), and running the short command-line tools it asks them with.
#pragma once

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
