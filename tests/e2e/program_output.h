// Reading a running program's standard output in end-to-end tests.
#pragma once

#include <QProcess>
#include <QString>
#include <QTest>

namespace dayvane {

namespace test {

// Collects `program`'s standard output into `output` until it holds `line` or the program ends,
// at most `timeoutMs`. True when the line arrived.
inline bool waitForOutputLine(QProcess& program, QString& output, const QString& line, int timeoutMs) {
    QTest::qWaitFor(
        [&] {
            output += QString::fromLocal8Bit(program.readAllStandardOutput());
            return output.contains(line) || program.state() == QProcess::NotRunning;
        },
        timeoutMs);
    output += QString::fromLocal8Bit(program.readAllStandardOutput());
    return output.contains(line);
}

}  // namespace test

}  // namespace dayvane
