// The real program started again after days away: one notification names the reminders that fell
// due while it was closed, and none on its very first start; a reminder snoozed through the
// notification server's own menu comes back 10 minutes later on the program's clock.
//
// The wall clock is moved with libfaketime's timestamp file; the monotonic clock, and so every
// event-loop timer, keeps real time, and a stand-in login manager's wake makes the program look at
// the wall clock again. Notifications go to a real dunst on the test's private session bus; its
// context menu ("dunstctl context") runs a stand-in dmenu that picks the wanted entry, so the
// action reaches the program as dunst's own ActionInvoked signal.
#include "appointment.h"
#include "await.h"
#include "database_helper.h"
#include "desktop_session.h"
#include "fresh_store.h"
#include "program_output.h"
#include "stand_in_login_manager.h"
#include "store_test_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>

namespace dayvane {

#ifndef DAYVANE_PROGRAM
#error "DAYVANE_PROGRAM must name the program under test"
#endif
#ifndef DAYVANE_FAKETIME_LIBRARY
#error "DAYVANE_FAKETIME_LIBRARY must name libfaketimeMT"
#endif

namespace {

const QTimeZone kZone(QByteArrayLiteral("Europe/Berlin"));
const QString kSummarySuffix = QStringLiteral(" while Dayvane was closed");

QDateTime berlin(int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, month, day), QTime(hour, minute, second), kZone);
}

class ProgramMissedReminders : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session_.start({.notificationServer = false}), QString());
        // dunst's context menu goes to a stand-in dmenu: it keeps the menu it was given and
        // answers with the first entry that holds the text in `pick`.
        const QString home = session_.home();
        menuScript_ = home + QStringLiteral("/menu.sh");
        pickFile_ = home + QStringLiteral("/pick");
        menuFile_ = home + QStringLiteral("/menu");
        writeFile(menuScript_, QStringLiteral("#!/bin/sh\ncat > '%1'\ngrep -m1 -F -f '%2' '%1'\n")
                                   .arg(menuFile_, pickFile_)
                                   .toUtf8());
        QFile::setPermissions(menuScript_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString config = session_.environment().value(QStringLiteral("XDG_CONFIG_HOME"));
        ASSERT_TRUE(QDir().mkpath(config + QStringLiteral("/dunst")));
        writeFile(config + QStringLiteral("/dunst/dunstrc"),
                  QStringLiteral("[global]\n    dmenu = %1\n    idle_threshold = 0\n    notification_limit = 0\n")
                      .arg(menuScript_)
                      .toUtf8());
        ASSERT_EQ(session_.startNotificationServer(), QString());
        lastRunFile_ = config + QStringLiteral("/com.quenmoor/dayvane/last-run");
        clockFile_ = home + QStringLiteral("/faketime");
        ASSERT_EQ(login_.start(), QString());
    }

    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    static void writeFile(const QString& path, const QByteArray& contents) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        file.write(contents);
    }

    void store(QDate day, int hour, int minute, const QString& text, qint64 repeats, int early = 0) {
        Appointment a = test::appointmentAt(LocalDateTime::local(day.year(), day.month(), day.day()), hour, minute,
                                            text, repeats);
        a.early = early;
        a.hasNotification = true;
        test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
        DatabaseHelper::instance().close();  // the program alone has the file while it runs
    }

    // The program's wall clock reads `at` from now on, or up to a second later, and runs on.
    void setWallClock(const QDateTime& at) {
        offsetSeconds_ = qint64(std::ceil(QDateTime::currentDateTimeUtc().msecsTo(at) / 1000.0));
        writeFile(clockFile_, (offsetSeconds_ < 0 ? QByteArray::number(offsetSeconds_)
                                                  : '+' + QByteArray::number(offsetSeconds_)) + '\n');
    }
    QDateTime wallClock() const { return QDateTime::currentDateTimeUtc().addSecs(offsetSeconds_).toTimeZone(kZone); }

    void startProgram() {
        QProcessEnvironment environment = session_.environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), login_.busAddress());
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(DAYVANE_FAKETIME_LIBRARY));
        environment.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clockFile_);
        environment.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        output_.clear();
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(store_.workingDirectory());
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(QStringLiteral(DAYVANE_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
    }

    bool waitForLine(const QString& line, int timeoutMs = 30000) {
        return test::waitForOutputLine(program_, output_, line, timeoutMs);
    }

    void quitProgram() {
        program_.terminate();
        ASSERT_TRUE(program_.waitForFinished(10000));
        EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program_.exitCode(), 0);
        output_ += QString::fromLocal8Bit(program_.readAllStandardOutput());
    }

    int displayed() {
        return QString::fromLatin1(session_.run(QStringLiteral("dunstctl"), {QStringLiteral("count"), QStringLiteral("displayed")}))
            .trimmed()
            .toInt();
    }

    // Opens dunst's context menu and picks the first entry holding `text`; true when the menu
    // offered one.
    bool pickFromMenu(const QString& text) {
        QFile::remove(menuFile_);
        writeFile(pickFile_, text.toUtf8() + '\n');
        session_.run(QStringLiteral("dunstctl"), {QStringLiteral("context")});
        if (!QTest::qWaitFor([&] { return QFileInfo(menuFile_).size() > 0; }, 10000)) return false;
        QFile menu(menuFile_);
        if (!menu.open(QIODevice::ReadOnly)) return false;
        menuText_ = QString::fromUtf8(menu.readAll());
        return menuText_.contains(text);
    }

    QList<test::DesktopSession::ShownNotification> summaries(const QList<test::DesktopSession::ShownNotification>& all) {
        QList<test::DesktopSession::ShownNotification> found;
        for (const auto& n : all)
            if (n.summary.endsWith(kSummarySuffix)) found.append(n);
        return found;
    }

    test::DesktopSession session_;
    test::StandInLoginManager login_;
    test::FreshStore store_;  // the program runs in the same working directory, on the same file
    QProcess program_;
    QString output_;
    QString menuScript_, pickFile_, menuFile_, menuText_;
    QString lastRunFile_, clockFile_;
    qint64 offsetSeconds_ = 0;
};

TEST_F(ProgramMissedReminders, OneSummaryOfWhatFellDueWhileClosedAndNoneOnTheFirstStart) {
    store(QDate(2026, 10, 19), 9, 0, QStringLiteral("Vitamins"), 1);
    store(QDate(2026, 10, 19), 19, 0, QStringLiteral("Evening walk"), 1);
    store(QDate(2026, 10, 20), 10, 30, QStringLiteral("Dentist"), 0, 15);
    store(QDate(2026, 10, 22), 9, 0, QStringLiteral("Haircut"), 0, 120);  // reminder at 07:00, shown late

    // The very first start, Monday morning: no last-run time, so no summary.
    setWallClock(berlin(10, 19, 7, 0));
    startProgram();
    ASSERT_TRUE(waitForLine(QStringLiteral("alarms for the next 2 days\n"))) << output_.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(lastRunFile_); }, 10000));
    ASSERT_NO_FATAL_FAILURE(quitProgram());
    EXPECT_FALSE(output_.contains(QStringLiteral("while Dayvane was closed"))) << output_.toStdString();
    EXPECT_TRUE(summaries(session_.dunstHistory()).isEmpty());

    // Thursday 08:00: three days of vitamins and evening walks and the dentist have passed.
    setWallClock(berlin(10, 22, 8, 0));
    startProgram();
    ASSERT_TRUE(waitForLine(QStringLiteral("7 reminders were due while Dayvane was closed")))
        << output_.toStdString();
    ASSERT_TRUE(waitForLine(QStringLiteral("Windows notification shown for")))  // the haircut, late
        << output_.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return displayed() >= 2; }, 10000));

    if (const QString folder = qEnvironmentVariable("DAYVANE_SCREENSHOT_DIR"); !folder.isEmpty()) {
        session_.run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                                folder + QStringLiteral("/missed-reminders.png")});
    }

    // Activating the summary opens the window on the first missed day: its list is read from
    // Monday 19 October on.
    const QString listFromMonday = QStringLiteral("getUpcomingAppointments - query start: 2026-10-19T00:00:00.000");
    EXPECT_FALSE(output_.contains(listFromMonday));
    ASSERT_TRUE(pickFromMenu(QStringLiteral("(7 reminders while Dayvane was closed) ["))) << menuText_.toStdString();
    EXPECT_TRUE(waitForLine(listFromMonday)) << output_.toStdString();

    const QList<test::DesktopSession::ShownNotification> shown = session_.dunstHistory();
    const auto found = summaries(shown);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].summary, QStringLiteral("7 reminders while Dayvane was closed"));
    EXPECT_EQ(found[0].body, QStringLiteral("Mon, Oct 19, 9:00 AM: Vitamins\n"
                                            "Mon, Oct 19, 7:00 PM: Evening walk\n"
                                            "Tue, Oct 20, 9:00 AM: Vitamins\n"
                                            "Tue, Oct 20, 10:30 AM: Dentist\n"
                                            "Tue, Oct 20, 7:00 PM: Evening walk\n"
                                            "and 2 more"));
    EXPECT_EQ(found[0].appName, QStringLiteral("Dayvane"));
    int haircuts = 0;
    for (const auto& n : shown) haircuts += n.body == QStringLiteral("Haircut") ? 1 : 0;
    EXPECT_EQ(haircuts, 1) << "the late reminder is shown on its own, once";
    ASSERT_NO_FATAL_FAILURE(quitProgram());
}

TEST_F(ProgramMissedReminders, SnoozedReminderComesBackTenMinutesLater) {
    store(QDate(2026, 10, 22), 10, 0, QStringLiteral("Tea with Ada"), 0);
    setWallClock(berlin(10, 22, 9, 59, 45));
    startProgram();
    ASSERT_TRUE(login_.waitForListener(20000)) << "the program never looked for the login manager";
    ASSERT_TRUE(waitForLine(QStringLiteral("Windows notification shown for"), 40000)) << output_.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return displayed() >= 1; }, 10000));
    const QDateTime snoozedAt = wallClock();

    ASSERT_TRUE(pickFromMenu(QStringLiteral("Snooze 10 minutes (10:00 AM)"))) << menuText_.toStdString();
    EXPECT_TRUE(menuText_.contains(QStringLiteral("Dismiss (10:00 AM)"))) << menuText_.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return displayed() == 0; }, 10000)) << "the action closes the notification";
    const QRegularExpression snoozing(QStringLiteral("Snoozing reminder (\\d+) until (\\S+ \\S+)"));
    ASSERT_TRUE(waitForLine(QStringLiteral("Snoozing reminder"))) << output_.toStdString();
    const QRegularExpressionMatch m = snoozing.match(output_);
    ASSERT_TRUE(m.hasMatch());
    const QDateTime due = QDateTime::fromString(m.captured(2).left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    EXPECT_GE(snoozedAt.secsTo(QDateTime(due.date(), due.time(), kZone)), 598);
    EXPECT_LE(snoozedAt.secsTo(QDateTime(due.date(), due.time(), kZone)), 602);

    // The machine sleeps 9 minutes: not yet. Then past the 10 minutes: the same reminder again.
    ASSERT_TRUE(login_.prepareForSleep(true));
    setWallClock(snoozedAt.addSecs(9 * 60));
    ASSERT_TRUE(login_.prepareForSleep(false));
    ASSERT_TRUE(login_.prepareForSleep(true));
    output_ += QString::fromLocal8Bit(program_.readAllStandardOutput());
    EXPECT_FALSE(output_.contains(QStringLiteral("Snoozed reminder shown"))) << "shown before its 10 minutes";
    setWallClock(snoozedAt.addSecs(10 * 60 + 3));
    ASSERT_TRUE(login_.prepareForSleep(false));
    ASSERT_TRUE(waitForLine(QStringLiteral("Snoozed reminder shown for ") + m.captured(1)))
        << output_.toStdString() << "\nrunning: " << (program_.state() == QProcess::Running) << " exit "
        << program_.exitCode() << " status " << program_.exitStatus();

    // The first one went with the action; the same reminder is on the desktop again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return displayed() == 1; }, 10000));
    int shown = 0;
    for (const auto& n : session_.dunstHistory())
        if (n.summary == QStringLiteral("10:00 AM") && n.body == QStringLiteral("Tea with Ada")) ++shown;
    EXPECT_GE(shown, 1);
    ASSERT_NO_FATAL_FAILURE(quitProgram());
}

}  // namespace

}  // namespace dayvane
