// Reminders end to end: the scheduler over a real SQLite store, notifications through the D-Bus
// client on a private session bus, shown by a real dunst, by one that starts after the set-up, or
// by nobody (then the app's own window, a stand-in handler here, gets them).
#include "alarm_helper.h"
#include "await.h"
#include "capture_stdout.h"
#include "clock.h"
#include "database_helper.h"
#include "desktop_session.h"
#include "fresh_store.h"
#include "freedesktop_notification_service.h"
#include "pending_alarms_cleanup.h"
#include "store_test_util.h"
#include "uncaught_errors.h"
#include "undelivered_reminder.h"

#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace dayvane {

namespace {

// Every scheduler line on stdout starts with this tag and ": ", so schedulerLines filters by it
// and each expected line is built from it.
const QString kTag = QStringLiteral("quenmoor.dayvane.alarmhelper");

// The system clock shifted by a fixed amount: time runs at its real pace, so real timers line up
// with the reminders' fire times, while the date can be any day the test likes.
class ShiftedClock final : public Clock {
public:
    // The offset is taken once, at construction, so readings advance at real pace: with the real
    // clock at 14:00:00 and nowReads 09:04:48, the offset is minus 4 h 55 min 12 s, and three real
    // seconds later currentTime reads 09:04:51.
    explicit ShiftedClock(LocalDateTime nowReads) : offset_(system_.currentTime().microsecondsTo(nowReads)) {}
    LocalDateTime currentTime() const override { return system_.currentTime().addMicroseconds(offset_); }

private:
    SystemClock system_;
    qint64 offset_;
};

// Keeps only the tagged lines, so the indexed checks below see the scheduler's lines in order,
// whatever else the code under test prints.
QStringList schedulerLines(const QStringList& lines) {
    QStringList ours;
    for (const QString& line : lines)
        if (line.startsWith(kTag)) ours.append(line);
    return ours;
}

// Runs with a running dunst and a clock 12 s before the appointment, then waits for the real timer
// to fire and checks the scheduler's log, the fire time and what dunst recorded.
TEST(ReminderEndToEnd, AppointmentTwelveSecondsAheadAppearsInDunstWithItsTimeAndText) {
    test::DesktopSession session;
    ASSERT_EQ(session.start(), QString());
    test::FreshStore store;
    test::FreedesktopNotificationService service(session.connection());
    const LocalDateTime appointmentTime = LocalDateTime::local(2026, 5, 4, 9, 5);
    // Some real time passes between building the clock and scheduling, so the timer line below may
    // read 11 or 12 seconds, which its pattern allows.
    ShiftedClock clock(appointmentTime.addSeconds(-12));
    ScopedClock scoped(&clock);

    Appointment dentist = test::appointmentAt(LocalDateTime::local(2026, 5, 4), 9, 5, QStringLiteral("Dentist, bring the card"));
    const qint64 id = test::awaitTask(DatabaseHelper::instance().insertAppointment(dentist));

    QStringList lines;
    {
        // Lines are collected while polling for the shown line, and the capture is restored before
        // the assertion so a failure message goes to the real stdout.
        test::StdoutCapture capture;
        // The scheduler's two start-up steps, as the entry sequence runs them.
        test::awaitTask(AlarmHelper::initNotifications(), 20000);
        test::awaitTask(AlarmHelper::instance().scheduleUpcomingAlarms(), 20000);
        const QString shown = kTag + QStringLiteral(": Windows notification shown for %1").arg(id);
        const bool fired = QTest::qWaitFor([&] {
            lines += capture.lines();
            return lines.contains(shown);
        }, 30000);
        capture.restore();
        ASSERT_TRUE(fired) << lines.join(QLatin1Char('\n')).toStdString();
    }
    // One set-up answer, true, because dunst was serving when initNotifications ran.
    ASSERT_EQ(service.setupAnswers, QList<bool>{true});

    const QStringList ours = schedulerLines(lines);
    // Expected in order: the pass's start, the arming, the timer, the pass's count and finally the
    // shown line.
    ASSERT_EQ(ours.size(), 5) << ours.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ours[0], kTag + QStringLiteral(": Processing past repeats and scheduling alarms for next 2 days"));
    EXPECT_EQ(ours[1], kTag + QStringLiteral(": Scheduling alarm %1 for 2026-05-04 09:05:00.000 with early offset 0").arg(id));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1: Windows timer scheduled for %2 in 1[12]s$")
                                       .arg(QRegularExpression::escape(kTag))
                                       .arg(id))
                    .match(ours[2])
                    .hasMatch())
        << ours[2].toStdString();
    EXPECT_EQ(ours[3], kTag + QStringLiteral(": Found and scheduled 1 alarms for the next 2 days"));
    EXPECT_EQ(ours[4], kTag + QStringLiteral(": Windows notification shown for %1").arg(id));
    // It fired at its time, not before.
    EXPECT_GE(Clock::now(), appointmentTime);

    QList<test::DesktopSession::ShownNotification> history;
    // The assignment inside the predicate keeps the last history read, which is non-empty once the
    // wait succeeds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(history = session.dunstHistory()).isEmpty(); }, 10000));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].summary, QStringLiteral("9:05 AM"));
    EXPECT_EQ(history[0].body, QStringLiteral("Dentist, bring the card"));
    EXPECT_EQ(history[0].appName, QStringLiteral("Dayvane"));
    // A fired alarm must not stay pending.
    EXPECT_TRUE(AlarmHelper::instance().pendingIds().isEmpty());
}

// With no server during initNotifications, the later set-up answer shows the set-up is tried again
// when the reminder falls due, and the window handler must not be used.
TEST(ReminderEndToEnd, NotificationServerThatStartsAfterTheSetUpStillGetsTheReminder) {
    test::DesktopSession session;
    ASSERT_EQ(session.start({.notificationServer = false}), QString());
    test::FreshStore store;
    test::FreedesktopNotificationService service(session.connection());
    FakeClock clock(LocalDateTime::local(2026, 5, 4, 9, 5));  // due right now
    ScopedClock scoped(&clock);
    QList<UndeliveredReminder> handed;
    ScopedUndeliveredReminderHandler window([&](const UndeliveredReminder& reminder) { handed << reminder; });
    test::PendingAlarmsCleanup cleanup;

    // The app started at login, before the desktop's notification server.
    test::awaitTask(AlarmHelper::initNotifications());
    // False because the session was started without a notification server.
    ASSERT_EQ(service.setupAnswers, QList<bool>{false});
    ASSERT_EQ(session.startNotificationServer(), QString());

    Appointment due = test::appointmentAt(LocalDateTime::local(2026, 5, 4), 9, 5, QStringLiteral("Dentist"));
    due.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(due));
    const QString shown = kTag + QStringLiteral(": Windows notification shown for %1").arg(*due.id);
    QStringList lines;
    {
        test::StdoutCapture capture;
        test::awaitTask(AlarmHelper::instance().setAlarm(due));
        const bool fired = QTest::qWaitFor([&] {
            lines += capture.lines();
            return lines.contains(shown);
        }, 20000);
        capture.restore();
        ASSERT_TRUE(fired) << lines.join(QLatin1Char('\n')).toStdString();
    }
    // The second answer, true, comes from the attempt at delivery, after the server was started.
    EXPECT_EQ(service.setupAnswers, QList<bool>({false, true}));
    EXPECT_TRUE(handed.isEmpty());
    // Once shown, the alarm is no longer pending.
    EXPECT_FALSE(AlarmHelper::instance().pendingAlarm(*due.id));

    QList<test::DesktopSession::ShownNotification> history;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(history = session.dunstHistory()).isEmpty(); }, 10000));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].summary, QStringLiteral("9:05 AM"));
    EXPECT_EQ(history[0].body, QStringLiteral("Dentist"));
}

// Covers both ways of having no server when reminders fall due, and checks each reminder is handed
// to the window exactly once while the scheduler keeps handling later reminders.
TEST(ReminderEndToEnd, ReminderNoServerCanShowGoesToTheAppsWindowOnceAndTheLoopGoesOn) {
    struct Case {
        const char* name;
        bool serverAtSetUp;     // dunst runs during the start's set-up ...
        QList<bool> setupAnswers;  // ... and is gone when the reminders fall due
    };
    // The three answers are one from initNotifications and one for each of the two reminders; only
    // the set-up during initNotifications can see a server, in the second case.
    const Case cases[] = {
        {"no server at all", false, {false, false, false}},
        {"the server ended after the set-up", true, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::DesktopSession session;
        ASSERT_EQ(session.start({.notificationServer = c.serverAtSetUp}), QString());
        test::FreshStore store;
        test::FreedesktopNotificationService service(session.connection());
        FakeClock clock(LocalDateTime::local(2026, 5, 4, 9, 5));  // due right now
        ScopedClock scoped(&clock);
        QList<UndeliveredReminder> handed;
        ScopedUndeliveredReminderHandler window([&](const UndeliveredReminder& reminder) { handed << reminder; });
        QStringList reported;
        ScopedUncaughtErrorHandler errors([&](const QString& text) { reported << text; });
        test::PendingAlarmsCleanup cleanup;

        test::awaitTask(AlarmHelper::initNotifications());
        // Stopping dunst after initNotifications gives a successful set-up answer but no server at
        // delivery.
        if (c.serverAtSetUp) session.stopNotificationServer();

        Appointment due = test::appointmentAt(LocalDateTime::local(2026, 5, 4), 9, 5, QStringLiteral("Dentist"));
        due.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(due));
        QStringList lines;
        {
            test::StdoutCapture capture;
            test::awaitTask(AlarmHelper::instance().setAlarm(due));
            // The wait watches the pending state rather than a log line, because on this path the
            // shown line must not appear.
            const bool handedOver = QTest::qWaitFor([&] { return !AlarmHelper::instance().pendingAlarm(*due.id); }, 20000);
            lines = schedulerLines(capture.lines());
            capture.restore();
            ASSERT_TRUE(handedOver) << reported.join(QLatin1Char('\n')).toStdString();
        }
        ASSERT_EQ(handed.size(), 1);
        EXPECT_EQ(handed[0].title, QStringLiteral("9:05 AM"));
        EXPECT_EQ(handed[0].body, QStringLiteral("Dentist"));
        // The same reason is expected in both cases, including the one whose first set-up answered
        // true, since the attempt at delivery is what failed.
        EXPECT_EQ(handed[0].reason, QStringLiteral("no notification server answered the set-up"));
        ASSERT_FALSE(lines.isEmpty());
        // The fallback line is the scheduler's last line for this reminder.
        EXPECT_EQ(lines.last(), kTag + QStringLiteral(": Desktop notifications are not available, reminder %1 shown "
                                                      "in Dayvane's own window (no notification server answered "
                                                      "the set-up)").arg(*due.id));
        EXPECT_FALSE(lines.contains(kTag + QStringLiteral(": Windows notification shown for %1").arg(*due.id)));

        // The loop keeps serving: the next reminder takes the same way.
        Appointment next = due;
        // Shifted by 1000 so its id differs from the first reminder's; it is passed straight to
        // setAlarm without being inserted into the store.
        next.id = *due.id + 1000;
        next.text = QStringLiteral("Pharmacy");
        test::awaitTask(AlarmHelper::instance().setAlarm(next));
        // The wait's result alone would not say how many arrived, so the count is checked again
        // below.
        EXPECT_TRUE(QTest::qWaitFor([&] { return handed.size() == 2; }, 20000));
        EXPECT_EQ(handed.size(), 2);
        EXPECT_EQ(service.setupAnswers, c.setupAnswers);
        // Falling back to the window must not report any uncaught error.
        EXPECT_TRUE(reported.isEmpty()) << reported.join(QLatin1Char('\n')).toStdString();
    }
}

}  // namespace

}  // namespace dayvane
