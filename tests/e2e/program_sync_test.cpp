// Two computers through a real CalDAV server (Radicale). On one, `dayvane-ics` adds an appointment
// with a reminder and syncs. On the other, the real program, whose account is set up and whose
// password is in a real keyring (gnome-keyring on the desktop's private bus), syncs after its first
// frame: the appointment is in its calendar and its reminder is armed. The password is in no file
// of either computer.
#include "await.h"
#include "database_helper.h"
#include "desktop_session.h"
#include "fresh_store.h"
#include "password_store.h"
#include "program_output.h"
#include "radicale_server.h"
#include "secret_service_session.h"
#include "store_test_util.h"
#include "sync_account.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dayvane {

#ifndef DAYVANE_PROGRAM
#error "DAYVANE_PROGRAM must name the program under test"
#endif
#ifndef DAYVANE_ICS_TOOL
#error "DAYVANE_ICS_TOOL must name dayvane-ics"
#endif

namespace {

class ProgramSync : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session_.start(), QString());
        keyring_.emplace(test::SecretServiceSession::Folders::below(session_.home() + QStringLiteral("/k")),
                         test::SecretServiceSession::Options{.busAddress = session_.busAddress()});
        calendar_ = server_.makeCalendar(QStringLiteral("cal"));
    }
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    // dayvane-ics on the other computer; its exit code, with its errors as a failure.
    int otherComputer(const QStringList& arguments, const QByteArray& input) {
        QProcess tool;
        tool.setWorkingDirectory(other_.path());
        tool.start(QStringLiteral(DAYVANE_ICS_TOOL),
                   QStringList{QStringLiteral("--database"), other_.filePath(QStringLiteral("dayvane.db"))} + arguments);
        tool.write(input);
        tool.closeWriteChannel();
        EXPECT_TRUE(tool.waitForFinished(60'000));
        if (tool.exitCode() != 0) ADD_FAILURE() << tool.readAllStandardError().toStdString();
        return tool.exitCode();
    }

    test::DesktopSession session_;
    std::optional<test::SecretServiceSession> keyring_;
    test::RadicaleServer server_;
    QUrl calendar_;
    QTemporaryDir other_;
    test::FreshStore store_;
    QProcess program_;
    QString output_;
};

TEST_F(ProgramSync, AnAppointmentMadeOnAnotherComputerArrivesWithItsReminderArmed) {
    // An hour from now (whole minutes), with a reminder 10 minutes before.
    const QDateTime at = QDateTime::currentDateTime().addSecs(3600);
    const QByteArray event = QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\n"
                                            "UID:call@other\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:%1\r\n"
                                            "SUMMARY:Call the landlord\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
                                            "TRIGGER:-PT10M\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
                                 .arg(at.toString(QStringLiteral("yyyyMMdd'T'hhmm'00'")))
                                 .toUtf8();
    ASSERT_EQ(otherComputer({QStringLiteral("import"), QStringLiteral("-")}, event), 0);
    ASSERT_EQ(otherComputer({QStringLiteral("sync"), QStringLiteral("--url"), calendar_.toString(), QStringLiteral("--user"),
                             server_.user(), QStringLiteral("--password-stdin")},
                            server_.password().toUtf8() + '\n'),
              0);

    // This computer: the account in its calendar file, the password in the keyring.
    SyncAccount account;
    account.serverUrl = server_.baseUrl();
    account.calendarUrl = calendar_;
    account.userName = server_.user();
    account.calendarName = QStringLiteral("cal");
    test::awaitTask(sync_account::save(test::storeDatabase(), account));
    DatabaseHelper::instance().close();  // the program alone has the file while it runs
    test::awaitTask(password_store::write(account.passwordKey(), server_.password()));

    QProcessEnvironment environment = session_.environment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program_.setProcessEnvironment(environment);
    program_.setWorkingDirectory(store_.workingDirectory());
    program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program_.start(QStringLiteral(DAYVANE_PROGRAM), {});
    ASSERT_TRUE(program_.waitForStarted(10000));

    ASSERT_TRUE(test::waitForOutputLine(program_, output_, QStringLiteral("[SYNC] Synced: 1 arrived"), 60'000)) << output_.toStdString();
    ASSERT_TRUE(test::waitForOutputLine(program_, output_, QStringLiteral("Windows timer scheduled for"), 30'000)) << output_.toStdString();
    // The reminder was armed after the sync, for the appointment that arrived.
    EXPECT_GT(output_.lastIndexOf(QStringLiteral("Windows timer scheduled for")),
              output_.indexOf(QStringLiteral("[SYNC] Synced: 1 arrived")));

    program_.terminate();
    ASSERT_TRUE(program_.waitForFinished(10000));
    const QList<Row> rows = test::allAppointmentRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(Appointment::fromMap(rows.first()).text, QStringLiteral("Call the landlord"));
    DatabaseHelper::instance().close();

    for (const QString& folder : {session_.home(), store_.workingDirectory(), other_.path()})
        EXPECT_EQ(test::filesContaining(folder, server_.password().toUtf8()), QStringList()) << folder.toStdString();
}

}  // namespace
}  // namespace dayvane
