// The whole chain in the real program: a stored appointment becomes a timer at start-up and, at
// its time, a dunst notification sent through the engine's notifier channel and plugin.
//
// The program reads the real clock and appointments have minute resolution, so the test picks the
// first whole minute at least 12 s away and waits for it (12 to 72 s).
#include "await.h"
#include "database_helper.h"
#include "desktop_session.h"
#include "fresh_store.h"
#include "store_test_util.h"

#include <QDateTime>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace dayvane {

#ifndef DAYVANE_PROGRAM
#error "DAYVANE_PROGRAM must name the program under test"
#endif

namespace {

const QString kTag = QStringLiteral("quenmoor.dayvane.alarmhelper");

TEST(ProgramReminder, StoredAppointmentIsShownByDunstAtItsTime) {
    test::DesktopSession session;
    ASSERT_EQ(session.start(), QString());
    test::FreshStore store;  // the program runs in the same working directory, on the same file

    QDateTime at = QDateTime::currentDateTime().addSecs(12);
    if (at.time().second() != 0 || at.time().msec() != 0) {
        at = at.addSecs(60 - at.time().second());
        at.setTime(QTime(at.time().hour(), at.time().minute()));
    }
    const QDate day = at.date();
    Appointment a = test::appointmentAt(LocalDateTime::local(day.year(), day.month(), day.day()), at.time().hour(),
                                        at.time().minute(), QStringLiteral("Call the plumber"));
    const qint64 id = test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
    const QString title = QLocale::c().toString(at.time(), QStringLiteral("h:mm AP"));

    QProcess program;
    QProcessEnvironment environment = session.environment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // a real window on the test's Xvfb
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(store.workingDirectory());
    program.setProcessChannelMode(QProcess::SeparateChannels);
    program.start(QStringLiteral(DAYVANE_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    QString output;
    const QString shown = kTag + QStringLiteral(": Windows notification shown for %1").arg(id);
    const int waitMs = int(QDateTime::currentDateTime().msecsTo(at)) + 30000;
    const bool fired = QTest::qWaitFor(
        [&] {
            output += QString::fromLocal8Bit(program.readAllStandardOutput());
            return output.contains(shown) || program.state() == QProcess::NotRunning;
        },
        waitMs);
    EXPECT_GE(QDateTime::currentDateTime(), at);
    program.terminate();
    if (!program.waitForFinished(5000)) program.kill();
    ASSERT_TRUE(fired && output.contains(shown))
        << output.toStdString() << QString::fromLocal8Bit(program.readAllStandardError()).toStdString();

    EXPECT_TRUE(output.contains(kTag + QStringLiteral(": Scheduling alarm %1 for %2 with early offset 0")
                                           .arg(id)
                                           .arg(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:00.000")))));
    EXPECT_TRUE(output.contains(kTag + QStringLiteral(": Found and scheduled 1 alarms for the next 2 days")));

    QList<test::DesktopSession::ShownNotification> history;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(history = session.dunstHistory()).isEmpty(); }, 10000));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].summary, title);
    EXPECT_EQ(history[0].body, QStringLiteral("Call the plumber"));
    EXPECT_EQ(history[0].appName, QStringLiteral("Dayvane"));
}

}  // namespace

}  // namespace dayvane
