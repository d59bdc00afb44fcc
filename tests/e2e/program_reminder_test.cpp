// The whole chain in the real program: a stored appointment becomes a timer at start-up and, at
// its time, a dunst notification sent through the engine's notifier channel and plugin; with a
// notification server that starts after the program, it still reaches it; with none at all, the
// program shows it in a window of its own.
//
// The program reads the real clock and appointments have minute resolution, so each test picks the
// first whole minute at least 12 s away and waits for it (12 to 72 s).
#include "await.h"
#include "database_helper.h"
#include "desktop_session.h"
#include "program_output.h"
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

class ProgramReminder : public ::testing::Test {
protected:
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.terminate();
            if (!program_.waitForFinished(5000)) program_.kill();
            program_.waitForFinished(2000);
        }
    }

    // Stores an appointment at the first whole minute at least 12 s ahead and returns its id.
    qint64 insertDueSoon(const QString& text) {
        at_ = QDateTime::currentDateTime().addSecs(12);
        if (at_.time().second() != 0 || at_.time().msec() != 0) {
            at_ = at_.addSecs(60 - at_.time().second());
            at_.setTime(QTime(at_.time().hour(), at_.time().minute()));
        }
        const QDate day = at_.date();
        Appointment a = test::appointmentAt(LocalDateTime::local(day.year(), day.month(), day.day()),
                                            at_.time().hour(), at_.time().minute(), text);
        return test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
    }
    QString title() const { return QLocale::c().toString(at_.time(), QStringLiteral("h:mm AP")); }
    // Until a little after the appointment's time.
    int msUntilDue() const { return int(QDateTime::currentDateTime().msecsTo(at_)) + 30000; }

    void startProgram() {
        QProcessEnvironment environment = session_.environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // a real window on the test's Xvfb
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(store_.workingDirectory());
        program_.setProcessChannelMode(QProcess::SeparateChannels);
        program_.start(QStringLiteral(DAYVANE_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
    }

    // Waits until the program has written `line` (or has ended).
    bool waitForLine(const QString& line, int timeoutMs) {
        return test::waitForOutputLine(program_, output_, line, timeoutMs);
    }
    std::string transcript() {
        return (output_ + QString::fromLocal8Bit(program_.readAllStandardError())).toStdString();
    }

    test::DesktopSession session_;
    test::FreshStore store_;  // the program runs in the same working directory, on the same file
    QProcess program_;
    QDateTime at_;
    QString output_;
};

TEST_F(ProgramReminder, StoredAppointmentIsShownByDunstAtItsTime) {
    ASSERT_EQ(session_.start(), QString());
    const qint64 id = insertDueSoon(QStringLiteral("Call the plumber"));
    startProgram();

    const QString shown = kTag + QStringLiteral(": Windows notification shown for %1").arg(id);
    const bool fired = waitForLine(shown, msUntilDue());
    EXPECT_GE(QDateTime::currentDateTime(), at_);
    ASSERT_TRUE(fired) << transcript();
    EXPECT_TRUE(output_.contains(kTag + QStringLiteral(": Scheduling alarm %1 for %2 with early offset 0")
                                           .arg(id)
                                           .arg(at_.toString(QStringLiteral("yyyy-MM-dd HH:mm:00.000")))));
    EXPECT_TRUE(output_.contains(kTag + QStringLiteral(": Found and scheduled 1 alarms for the next 2 days")));

    QList<test::DesktopSession::ShownNotification> history;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(history = session_.dunstHistory()).isEmpty(); }, 10000));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].summary, title());
    EXPECT_EQ(history[0].body, QStringLiteral("Call the plumber"));
    EXPECT_EQ(history[0].appName, QStringLiteral("Dayvane"));
}

TEST_F(ProgramReminder, NotificationServerThatStartsAfterTheProgramStillShowsItsReminder) {
    ASSERT_EQ(session_.start({.notificationServer = false}), QString());
    const qint64 id = insertDueSoon(QStringLiteral("Water the plants"));
    startProgram();
    // The start-up pass comes after the notification set-up, which found no server.
    ASSERT_TRUE(waitForLine(QStringLiteral("Found and scheduled 1 alarms for the next 2 days"), 20000)) << transcript();
    ASSERT_EQ(session_.startNotificationServer(), QString());

    ASSERT_TRUE(waitForLine(kTag + QStringLiteral(": Windows notification shown for %1").arg(id), msUntilDue()))
        << transcript();
    QList<test::DesktopSession::ShownNotification> history;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(history = session_.dunstHistory()).isEmpty(); }, 10000));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].summary, title());
    EXPECT_EQ(history[0].body, QStringLiteral("Water the plants"));
    EXPECT_EQ(session_.findVisibleWindow(QLatin1Char('^') + title() + QLatin1Char('$')), QString());
}

TEST_F(ProgramReminder, WithoutANotificationServerTheReminderAppearsInDayvanesOwnWindow) {
    ASSERT_EQ(session_.start({.notificationServer = false}), QString());
    const qint64 id = insertDueSoon(QStringLiteral("Water the plants"));
    startProgram();

    const QString line = kTag + QStringLiteral(": Desktop notifications are not available, reminder %1 shown in "
                                               "Dayvane's own window (no notification server answered the set-up)")
                                    .arg(id);
    ASSERT_TRUE(waitForLine(line, msUntilDue())) << transcript();
    QString window;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(window = session_.findVisibleWindow(QLatin1Char('^') + title() + QLatin1Char('$'))).isEmpty(); }, 10000))
        << "no window titled " << title().toStdString();
    EXPECT_EQ(output_.count(line), 1);
    EXPECT_FALSE(output_.contains(QStringLiteral("Windows notification shown")));
    EXPECT_EQ(program_.state(), QProcess::Running);
}

}  // namespace

}  // namespace dayvane
