// Reminders across sleep, clock changes and midnight: AlarmHelper::rearmFromFireTimes and
// ReminderRefresher over a real SQLite store, with a fake clock (the wall clock) and the event
// loop's real timers (the monotonic clock). Moving the fake clock without waiting is what a
// suspend or a set clock looks like to the program.
#include "reminder_refresher.h"

#include "alarm_helper.h"
#include "await.h"
#include "capture_stdout.h"
#include "clock.h"
#include "database_helper.h"
#include "fake_notification_service.h"
#include "fresh_store.h"
#include "pass_failure_notice.h"
#include "pending_alarms_cleanup.h"
#include "store_test_util.h"
#include "uncaught_errors.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cstdlib>
#include <ctime>

namespace dayvane {

namespace {

const QString kTag = QStringLiteral("quenmoor.dayvane.alarmhelper");
constexpr qint64 kHour = 3'600'000;  // ms

class ReminderRefresherTest : public ::testing::Test {
protected:
    ReminderRefresherTest() : clock_(LocalDateTime::local(2026, 5, 4, 8, 0)), scoped_(&clock_) {}

    static AlarmHelper& alarms() { return AlarmHelper::instance(); }

    Appointment stored(LocalDateTime day, int hour, int minute, const QString& text, qint64 repeats = 0) {
        Appointment a = test::appointmentAt(day.startOfDay(), hour, minute, text, repeats);
        a.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
        return a;
    }

    Appointment armed(LocalDateTime day, int hour, int minute, const QString& text) {
        Appointment a = stored(day, hour, minute, text);
        test::StdoutCapture quiet;
        test::awaitTask(alarms().setAlarm(a));
        return a;
    }

    qint64 delayOf(const Appointment& a) {
        const std::optional<AlarmHelper::PendingAlarm> pending = alarms().pendingAlarm(*a.id);
        return pending && pending->waiting ? pending->delayMs : -1;
    }

    // Waits until the refresher's pass (if any) has ended; returns the scheduler's lines.
    static QStringList schedulerLines(const QStringList& lines) {
        QStringList ours;
        for (const QString& line : lines)
            if (line.startsWith(kTag)) ours.append(line);
        return ours;
    }

    FakeClock clock_;
    ScopedClock scoped_;
    test::FreshStore store_;
    test::FakeNotificationService service_;
    test::PendingAlarmsCleanup cleanup_;
};

TEST_F(ReminderRefresherTest, WakeOrClockJumpReArmsFromTheFireTimes) {
    struct Case {
        const char* name;
        qint64 jumpMs;           // how far the wall clock moved while the timers did not
        bool firstShown;         // the 15:00 reminder
        qint64 firstDelayMs;     // -1: no longer waiting
        qint64 secondDelayMs;    // the 20:00 reminder
        bool wake;               // resumed() rather than wallClockChanged()
    };
    const Case cases[] = {
        {"asleep ten hours: the one due meanwhile fires at once", 10 * kHour, true, -1, 2 * kHour, true},
        {"clock set forward an hour", 1 * kHour, false, 6 * kHour, 11 * kHour, false},
        {"clock set back two hours: nothing early", -2 * kHour, false, 9 * kHour, 14 * kHour, false},
        {"woke without time passing", 0, false, 7 * kHour, 12 * kHour, true},
    };
    const LocalDateTime day = LocalDateTime::local(2026, 5, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.set(LocalDateTime::local(2026, 5, 4, 8, 0));
        ReminderRefresher refresher;
        refresher.start(QDate(2026, 5, 4));
        const Appointment first = armed(day, 15, 0, QStringLiteral("Dentist"));
        const Appointment second = armed(day, 20, 0, QStringLiteral("Dinner"));
        service_.shown.clear();

        clock_.advanceMicroseconds(c.jumpMs * 1000);
        QStringList lines;
        {
            test::StdoutCapture capture;
            if (c.wake) {
                refresher.resumed();
            } else {
                refresher.wallClockChanged();
            }
            if (c.firstShown) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !service_.shown.isEmpty(); }, 5000));
            }
            QTest::qWait(30);  // a wrongly immediate timer would fire now
            lines = capture.lines();
        }
        ASSERT_EQ(service_.shown.size(), c.firstShown ? 1 : 0);
        if (c.firstShown) {
            EXPECT_EQ(service_.shown[0].body, QStringLiteral("Dentist"));
            EXPECT_EQ(schedulerLines(lines),
                      QStringList{kTag + QStringLiteral(": Windows notification shown for %1").arg(*first.id)});
        } else {
            EXPECT_EQ(schedulerLines(lines), QStringList());  // re-arming writes nothing
        }
        EXPECT_EQ(delayOf(first), c.firstDelayMs);
        EXPECT_EQ(delayOf(second), c.secondDelayMs);
        EXPECT_EQ(alarms().pendingIds().size(), c.firstShown ? 1 : 2);
        EXPECT_FALSE(refresher.isPassRunning());  // same day: no pass
        EXPECT_TRUE(refresher.isDayRollArmed());

        test::StdoutCapture quiet;
        for (qint64 id : alarms().pendingIds()) test::awaitTask(alarms().cancelAlarm(id));
    }
}

TEST_F(ReminderRefresherTest, ReArmedTimerFiresOnceAtItsCorrectedTime) {
    ReminderRefresher refresher;
    refresher.start(QDate(2026, 5, 4));
    const Appointment a = armed(LocalDateTime::local(2026, 5, 4), 9, 0, QStringLiteral("Standup"));
    // Asleep for all but 200 ms of the hour.
    clock_.set(LocalDateTime::local(2026, 5, 4, 8, 59, 59, 800));
    refresher.resumed();
    refresher.wallClockChanged();  // the same wake seen by both watchers
    EXPECT_EQ(delayOf(a), 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service_.shown.isEmpty(); }, 5000));
    QTest::qWait(100);
    EXPECT_EQ(service_.shown.size(), 1);
    EXPECT_TRUE(alarms().pendingIds().isEmpty());
}

TEST_F(ReminderRefresherTest, MidnightRunsThePassAgainWithItsUsualLines) {
    // Left from before: a weekly appointment a week ago that the catch-up will move to tomorrow
    // (Tuesday 09:00), an appointment two days ahead that the start-up pass could not reach yet,
    // one armed for tomorrow noon, and one the editor armed a week ahead.
    const Appointment weekly = stored(LocalDateTime::local(2026, 4, 28), 9, 0, QStringLiteral("Review"), 3);
    const Appointment later = stored(LocalDateTime::local(2026, 5, 6), 20, 0, QStringLiteral("Concert"));
    const Appointment noon = armed(LocalDateTime::local(2026, 5, 5), 12, 0, QStringLiteral("Lunch"));
    const Appointment edited = armed(LocalDateTime::local(2026, 5, 11), 10, 0, QStringLiteral("Edited"));

    clock_.set(LocalDateTime::local(2026, 5, 4, 23, 59, 59, 700));
    ReminderRefresher refresher;
    QSignalSpy days(&refresher, &ReminderRefresher::dayChanged);
    QStringList lines;
    {
        test::StdoutCapture capture;
        refresher.start(QDate(2026, 5, 4));
        EXPECT_EQ(refresher.nextDayRoll(), LocalDateTime::local(2026, 5, 5));
        // The wall clock reaches midnight; the timer, counting 300 ms of the loop's clock, follows.
        clock_.set(LocalDateTime::local(2026, 5, 5, 0, 0, 0, 100));
        EXPECT_TRUE(QTest::qWaitFor([&] { return days.size() == 1; }, 5000));
        lines = capture.lines();
    }
    ASSERT_EQ(days.size(), 1);
    EXPECT_EQ(days[0][0].toDate(), QDate(2026, 5, 4));
    EXPECT_EQ(days[0][1].toDate(), QDate(2026, 5, 5));
    EXPECT_EQ(refresher.passDay(), QDate(2026, 5, 5));
    EXPECT_EQ(refresher.nextDayRoll(), LocalDateTime::local(2026, 5, 6));
    EXPECT_TRUE(refresher.isDayRollArmed());

    const QList<Appointment> rows = test::awaitTask(
        DatabaseHelper::instance().getUpcomingAppointments(LocalDateTime::local(2026, 5, 5), 50, 1));
    ASSERT_EQ(rows.size(), 4);
    const Appointment& moved = rows[0];
    EXPECT_EQ(moved.text, QStringLiteral("Review"));
    EXPECT_EQ(moved.datum.startOfDay(), LocalDateTime::local(2026, 5, 5));

    auto tagged = [](const QString& fragment) { return kTag + fragment; };
    const QStringList expected = {
        tagged(QStringLiteral(": Processing past repeats and scheduling alarms for next 2 days")),
        tagged(QStringLiteral(": Auto-rescheduling past repeating appointment %1").arg(*weekly.id)),
        tagged(QStringLiteral(": Scheduling alarm %1 for 2026-05-05 09:00:00.000 with early offset 0").arg(*moved.id)),
        tagged(QStringLiteral(": Windows timer scheduled for %1 in 32399s").arg(*moved.id)),
        tagged(QStringLiteral(": Scheduling alarm %1 for 2026-05-05 12:00:00.000 with early offset 0").arg(*noon.id)),
        tagged(QStringLiteral(": Windows timer scheduled for %1 in 43199s").arg(*noon.id)),
        tagged(QStringLiteral(": Scheduling alarm %1 for 2026-05-06 20:00:00.000 with early offset 0").arg(*later.id)),
        tagged(QStringLiteral(": Windows timer scheduled for %1 in %2s")
                   .arg(*later.id)
                   .arg(LocalDateTime::local(2026, 5, 5, 0, 0, 0, 100).microsecondsTo(
                            LocalDateTime::local(2026, 5, 6, 20, 0)) / 1'000'000)),
        tagged(QStringLiteral(": Found and scheduled 3 alarms for the next 2 days")),
    };
    EXPECT_EQ(schedulerLines(lines), expected);

    // One timer per id; the editor's timer a week ahead is untouched.
    QList<qint64> ids = alarms().pendingIds();
    std::sort(ids.begin(), ids.end());
    QList<qint64> wanted = {*noon.id, *edited.id, *later.id, *moved.id};
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(ids, wanted);
    const std::optional<AlarmHelper::PendingAlarm> editorTimer = alarms().pendingAlarm(*edited.id);
    ASSERT_TRUE(editorTimer);
    EXPECT_TRUE(editorTimer->waiting);
    EXPECT_EQ(editorTimer->appointment.text, QStringLiteral("Edited"));
}

TEST_F(ReminderRefresherTest, WakeAfterMidnightRunsOnePassEvenWhenBothWatchersReport) {
    clock_.set(LocalDateTime::local(2026, 5, 4, 22, 0));
    ReminderRefresher refresher;
    refresher.start(QDate(2026, 5, 4));
    const Appointment breakfast = armed(LocalDateTime::local(2026, 5, 5), 7, 0, QStringLiteral("Breakfast"));
    QSignalSpy days(&refresher, &ReminderRefresher::dayChanged);

    QStringList lines;
    {
        test::StdoutCapture capture;
        clock_.set(LocalDateTime::local(2026, 5, 5, 8, 0));  // slept through the night
        refresher.resumed();
        refresher.wallClockChanged();
        EXPECT_TRUE(QTest::qWaitFor([&] { return days.size() == 1 && !service_.shown.isEmpty(); }, 5000));
        QTest::qWait(50);
        lines = capture.lines();
    }
    EXPECT_EQ(days.size(), 1);
    EXPECT_EQ(lines.count(kTag + QStringLiteral(": Processing past repeats and scheduling alarms for next 2 days")), 1);
    ASSERT_EQ(service_.shown.size(), 1);  // the 07:00 reminder, late but not lost
    EXPECT_EQ(service_.shown[0].body, QStringLiteral("Breakfast"));
    EXPECT_EQ(refresher.passDay(), QDate(2026, 5, 5));
    EXPECT_FALSE(alarms().pendingAlarm(*breakfast.id));
}

TEST_F(ReminderRefresherTest, AFailingPassIsShownOnceAndRunsAgainAtTheNextEvent) {
    // A daily appointment yesterday: each pass has to move it on, and each move meets a full disk.
    const Appointment daily = stored(LocalDateTime::local(2026, 5, 3), 7, 0, QStringLiteral("Run"), 1);
    DatabaseHelper::instance().setRescheduleFaultForTesting(
        [] { throw SQLite::Exception("database or disk is full", SQLITE_FULL); });
    QStringList shown;
    ScopedPassFailurePresenter presenter([&](const QString& message) { shown << message; });
    QStringList lines;
    ScopedUncaughtErrorHandler errors([&](const QString& line) { lines << line; });
    test::StdoutCapture quiet;
    ReminderRefresher refresher;
    refresher.start(QDate(2026, 5, 4));
    auto pass = [&] {
        refresher.wallClockChanged();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !refresher.isPassRunning(); }, 5000));
    };

    struct Step {
        const char* name;
        bool full;
        int shownAfter;  // notices so far
        int linesAfter;  // error lines so far
    };
    const Step steps[] = {
        {"a new day, the disk is full: shown", true, 1, 1},
        {"the same day, still full: run again, not shown again", true, 1, 2},
        {"space freed: the pass succeeds", false, 1, 2},
        {"full again later: shown again", true, 2, 3},
    };
    clock_.set(LocalDateTime::local(2026, 5, 5, 6, 0));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.full) {
            DatabaseHelper::instance().setRescheduleFaultForTesting(
                [] { throw SQLite::Exception("database or disk is full", SQLITE_FULL); });
        } else {
            DatabaseHelper::instance().setRescheduleFaultForTesting({});
        }
        if (step.full && step.shownAfter == 2) {
            // The appointment moved on in the good pass; a new day brings it due again.
            clock_.set(LocalDateTime::local(2026, 5, 6, 8, 0));
        }
        pass();
        EXPECT_EQ(shown.size(), step.shownAfter);
        EXPECT_EQ(lines.size(), step.linesAfter);
    }
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown[0].contains(QStringLiteral("The disk is full."))) << shown[0].toStdString();
    EXPECT_TRUE(refresher.isDayRollArmed());
    (void)daily;
}

TEST_F(ReminderRefresherTest, TimeZoneChangeKeepsTheLocalTimeOfTheReminder) {
    const QByteArray zone = qgetenv("TZ");
    // Midnight UTC: 09:00 in Tokyo, and before 15:00 on the 4th in every zone the tests run in.
    clock_.set(LocalDateTime::utc(2026, 5, 4).toLocal());
    ReminderRefresher refresher;
    refresher.start(QDate(2026, 5, 4));
    const Appointment a = armed(LocalDateTime::local(2026, 5, 4), 15, 0, QStringLiteral("Call"));

    // The desktop moves to Tokyo: the reminder still means 15:00 on the 4th, now six hours away.
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    {
        test::StdoutCapture quiet;
        refresher.wallClockChanged();
    }
    const std::optional<AlarmHelper::PendingAlarm> pending = alarms().pendingAlarm(*a.id);
    const QString display = pending ? pending->fireTime.toDisplayString() : QString();
    if (zone.isNull()) {
        unsetenv("TZ");
    } else {
        setenv("TZ", zone.constData(), 1);
    }
    tzset();

    ASSERT_TRUE(pending);
    EXPECT_TRUE(pending->waiting);
    EXPECT_EQ(display, QStringLiteral("2026-05-04 15:00:00.000"));
    EXPECT_EQ(pending->delayMs, 6 * kHour);
    EXPECT_FALSE(refresher.isPassRunning());
}

}  // namespace

}  // namespace dayvane
