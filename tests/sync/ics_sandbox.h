// A calendar file of its own driven through the real dayvane-ics program, as a script would.
#pragma once

#include "radicale_server.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace dayvane {
namespace test {

class Sandbox {
public:
    explicit Sandbox(const RadicaleServer& server, QUrl calendar) : server_(server), calendar_(std::move(calendar)) {}

    QString database() const { return dir_.filePath(QStringLiteral("dayvane.db")); }

    QProcess* start(const QStringList& arguments, const QByteArray& input = {}) {
        auto* process = new QProcess;
        process->setWorkingDirectory(dir_.path());
        process->setProgram(QStringLiteral(DAYVANE_ICS_TOOL));
        process->setArguments(QStringList{QStringLiteral("--database"), database()} + arguments);
        process->start();
        process->waitForStarted();
        process->write(input);
        process->closeWriteChannel();
        return process;
    }
    QProcess* startSync() {
        return start({QStringLiteral("sync"), QStringLiteral("--url"), calendar_.toString(), QStringLiteral("--user"),
                      server_.user(), QStringLiteral("--password-stdin")},
                     server_.password().toUtf8() + '\n');
    }
    // Runs to the end; the exit code, with what it wrote on failure.
    int run(QProcess* process) {
        std::unique_ptr<QProcess> owned(process);
        EXPECT_TRUE(process->waitForFinished(300'000));
        if (process->exitCode() != 0) ADD_FAILURE() << process->readAllStandardError().toStdString();
        return process->exitCode();
    }

    struct Outcome {
        int code = -1;
        QString out;
        QString errors;
    };
    // Runs to the end and returns what it did, whatever the exit code.
    Outcome outcome(QProcess* process) {
        std::unique_ptr<QProcess> owned(process);
        EXPECT_TRUE(process->waitForFinished(300'000));
        return {process->exitCode(), QString::fromUtf8(process->readAllStandardOutput()),
                QString::fromUtf8(process->readAllStandardError())};
    }
    QProcess* startSync(const QUrl& calendar, const QString& password) {
        return start({QStringLiteral("sync"), QStringLiteral("--url"), calendar.toString(), QStringLiteral("--user"),
                      server_.user(), QStringLiteral("--password-stdin")},
                     password.toUtf8() + '\n');
    }

    // (summary, date-time) of every appointment, as the sqlite3 program reads the file.
    QStringList contents() const {
        QProcess query;
        query.start(QStringLiteral("sqlite3"), {database(), QStringLiteral("SELECT text || ' ' || datum || ' ' || wann FROM appointments")});
        query.waitForFinished(60'000);
        QStringList rows = QString::fromUtf8(query.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        rows.sort();
        return rows;
    }

private:
    const RadicaleServer& server_;
    QUrl calendar_;
    QTemporaryDir dir_;
};

}  // namespace test
}  // namespace dayvane
