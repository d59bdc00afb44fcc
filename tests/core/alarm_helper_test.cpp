// The reminder scheduler over a real SQLite store, with a fake clock and a fake notification
// service: the outcomes of setAlarm, the timers, the catch-up and the start-up pass.
#include "alarm_helper.h"

#include "await.h"
#include "capture_stdout.h"
#include "clock.h"
#include "database_helper.h"
#include "fake_notification_service.h"
#include "notification_service.h"
#include "fresh_store.h"
#include "pending_alarms_cleanup.h"
#include "store_test_util.h"
#include "uncaught_errors.h"
#include "undelivered_reminder.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <QMap>

#include <functional>

namespace dayvane {

namespace {

// Prefix that every scheduler log line starts with. alarmLines keeps only lines that begin with
// it, and line() puts it in front of each expected fragment, which itself starts with ": ".
const QString kTag = QStringLiteral("quenmoor.dayvane.alarmhelper");
// Times in these tests are in microseconds, the unit taken by the clock's addMicroseconds and
// advanceMicroseconds, so one second is one million.
constexpr qint64 kSecond = 1'000'000;
constexpr qint64 kHour = 3600 * kSecond;
constexpr qint64 kDay = 24 * kHour;

class AlarmHelperTest : public ::testing::Test {
protected:
    // The fake clock starts at 10:00 on 4 May 2026, and scoped_ installs it for the test. scoped_
    // is declared after clock_, so clock_ already exists when scoped_ takes its address.
    AlarmHelperTest() : clock_(LocalDateTime::local(2026, 5, 4, 10, 0)), scoped_(&clock_) {}

    // A single process-wide scheduler serves every test, which is why cleanup_ has to drop its
    // timers between tests.
    static AlarmHelper& alarms() { return AlarmHelper::instance(); }

    // Stores `a` and gives it its new id.
    Appointment stored(Appointment a) {
        // awaitTask blocks until the insert finishes. The id the store hands back is written into
        // the local copy, which is then returned.
        a.id = test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
        return a;
    }

    // Stores an appointment at hour:minute on `day`, with a repeat code and an early offset in
    // minutes (15 moves a 10:00 reminder to 9:45 in the early-offset test).
    Appointment storedAt(LocalDateTime day, int hour, int minute, const QString& text, qint64 repeats = 0,
                         qint64 early = 0) {
        // startOfDay drops any time part of `day`, so callers may pass the clock's current time as
        // the day.
        Appointment a = test::appointmentAt(day.startOfDay(), hour, minute, text, repeats);
        a.early = early;
        return stored(a);
    }

    // Runs `action` and returns the scheduler's lines it wrote (the store's are left out).
    static QStringList alarmLines(const std::function<void()>& action) {
        QStringList lines;
        {
            // The capture lives only inside this block, so it records just what `action` writes.
            test::StdoutCapture capture;
            action();
            lines = capture.lines();
        }
        QStringList ours;
        for (const QString& line : lines)
            if (line.startsWith(kTag)) ours.append(line);
        return ours;
    }

    static QString line(const QString& fragment) { return kTag + fragment; }

    // Linear scan over every stored row. It returns nullopt when the row was deleted, as happens
    // when a repeating appointment is moved on and stored again under a new id.
    std::optional<Appointment> rowWithId(qint64 id) {
        for (const Row& row : test::allAppointmentRows()) {
            Appointment a = Appointment::fromMap(row);
            if (a.id == id) return a;
        }
        return std::nullopt;
    }

    FakeClock clock_;
    ScopedClock scoped_;
    // Each test gets an empty store, and every appointment it stores receives a new id.
    test::FreshStore store_;
    test::FakeNotificationService service_;
    // Declared last, so it is destroyed first, before the fake service and the store it may still
    // refer to.
    test::PendingAlarmsCleanup cleanup_;  // timers are process-wide: none is left for the next test
};

// --- setAlarm: the four outcomes ------------------------------------------------------------

TEST_F(AlarmHelperTest, SetAlarmOutcomeDependsOnHowFarTheFireTimeIs) {
    // One row per way setAlarm can treat a single fixed appointment, depending on where "now" sits
    // relative to its fire time.
    struct Case {
        const char* name;
        // Fire time minus now. A positive value is ahead and a negative one is in the past.
        qint64 fireMinusNow;  // microseconds
        qint64 repeats;
        QStringList fragments;    // %1 = id
        std::optional<qint64> delayMs;  // armed with this delay, or no timer
        bool rescheduled;
    };
    // Taken together the rows show the bands. From 1 ms up to just under 10 s ahead is too soon.
    // From exactly 10 s ahead it is armed. Under 1 ms ahead (500 µs) or exactly now arms a 0 ms
    // timer, since the delay is whole milliseconds. Anything past logs "in the past", and a
    // repeating appointment is also rescheduled while it is within 28 days 23 h. At 29 days past
    // it is ignored outright.
    const Case cases[] = {
        {"5 s ahead: too soon", 5 * kSecond, 0, {": Not scheduling, too soon, ignoring %1"}, std::nullopt, false},
        {"9.999 s ahead: too soon", 9'999'000, 0, {": Not scheduling, too soon, ignoring %1"}, std::nullopt, false},
        {"1 ms ahead: too soon", 1'000, 0, {": Not scheduling, too soon, ignoring %1"}, std::nullopt, false},
        {"exactly 10 s ahead: armed", 10 * kSecond, 0,
         {": Scheduling alarm %1 for 2026-05-04 10:00:00.000 with early offset 0",
          ": Windows timer scheduled for %1 in 10s"}, 10'000, false},
        {"a day ahead: armed", kDay, 1,
         {": Scheduling alarm %1 for 2026-05-04 10:00:00.000 with early offset 0",
          ": Windows timer scheduled for %1 in 86400s"}, 86'400'000, false},
        {"0.5 ms ahead: immediate", 500, 0,
         {": Scheduling alarm %1 for 2026-05-04 10:00:00.000 with early offset 0",
          ": Windows timer scheduled for %1 in 0s"}, 0, false},
        {"exactly now: immediate", 0, 0,
         {": Scheduling alarm %1 for 2026-05-04 10:00:00.000 with early offset 0",
          ": Windows timer scheduled for %1 in 0s"}, 0, false},
        {"0.5 ms past: past", -500, 0, {": Alarm is in the past for %1"}, std::nullopt, false},
        {"an hour past, repeating: rescheduled", -kHour, 1,
         {": Alarm is in the past for %1", ": Triggering DB reschedule for past repeating appointment %1"},
         std::nullopt, true},
        {"28 d 23 h past, one-off: past", -(28 * kDay + 23 * kHour), 0, {": Alarm is in the past for %1"},
         std::nullopt, false},
        {"28 d 23 h past, repeating: rescheduled", -(28 * kDay + 23 * kHour), 1,
         {": Alarm is in the past for %1", ": Triggering DB reschedule for past repeating appointment %1"},
         std::nullopt, true},
        {"29 days past, repeating: ignored", -29 * kDay, 1, {": Alarm was more than 28 days ago, ignoring %1"},
         std::nullopt, false},
    };
    // The appointment stays at 10:00 on 4 May in every case. Only the clock moves, so the logged
    // fire time is the same throughout.
    const LocalDateTime day = LocalDateTime::local(2026, 5, 4);
    const LocalDateTime at = LocalDateTime::local(2026, 5, 4, 10, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case stores a fresh row, using the case name as its text, so ids and rows never
        // carry over between cases.
        const Appointment a = storedAt(day, 10, 0, QString::fromLatin1(c.name), c.repeats);
        // Now is the fire time minus the offset. For "a day ahead" the clock goes to 10:00 on 3
        // May, giving a delay of 86 400 000 ms.
        clock_.set(at.addMicroseconds(-c.fireMinusNow));

        QStringList expected;
        // Fills each fragment's %1 with this case's id.
        for (const QString& fragment : c.fragments) expected << line(fragment.arg(*a.id));
        EXPECT_EQ(alarmLines([&] { test::awaitTask(alarms().setAlarm(a)); }), expected);

        // An entry exists only for the cases that arm a timer. Its delay, its waiting flag and its
        // 12-hour title are checked.
        const std::optional<AlarmHelper::PendingAlarm> pending = alarms().pendingAlarm(*a.id);
        ASSERT_EQ(pending.has_value(), c.delayMs.has_value());
        if (pending) {
            EXPECT_EQ(pending->delayMs, *c.delayMs);
            EXPECT_TRUE(pending->waiting);
            EXPECT_EQ(pending->title, QStringLiteral("10:00 AM"));
            // The timer is cancelled before the next case, so none fires and the final check can
            // expect no notification at all.
            test::awaitTask(alarms().cancelAlarm(*a.id));
        }
        // The row is gone exactly when the appointment moved on under a new id.
        const std::optional<Appointment> row = rowWithId(*a.id);
        EXPECT_EQ(!row.has_value(), c.rescheduled);
        // A row that stays keeps its original date.
        if (row) {
            EXPECT_EQ(row->datum, a.datum);
        }
    }
    // No case may have shown anything, not even the zero-delay ones, because each was cancelled
    // first.
    EXPECT_TRUE(service_.shown.isEmpty());
}

// The moved occurrence is 23.5 h ahead, but setAlarm only reschedules the row and arms no timer
// for it.
TEST_F(AlarmHelperTest, PastRepeatingAppointmentMovesToItsFirstOccurrenceFromNowWithoutATimer) {
    // Now is 10:00 on 4 May: yesterday's 9:30 and today's have passed, tomorrow's is the next.
    const Appointment daily = storedAt(LocalDateTime::local(2026, 5, 3), 9, 30, QStringLiteral("Standup"), 1);
    test::awaitTask(alarms().setAlarm(daily));

    // The move replaces the row, so exactly one row remains.
    const QList<Row> rows = test::allAppointmentRows();
    ASSERT_EQ(rows.size(), 1);
    const Appointment moved = Appointment::fromMap(rows[0]);
    // The moved occurrence is a new row, and its id is above the old one.
    EXPECT_GT(*moved.id, *daily.id);
    // datum holds the day at local midnight. The 9:30 time of day lives elsewhere in the
    // appointment.
    EXPECT_EQ(moved.datum, LocalDateTime::local(2026, 5, 5));
    EXPECT_EQ(moved.text, QStringLiteral("Standup"));
    EXPECT_TRUE(alarms().pendingIds().isEmpty());
}

TEST_F(AlarmHelperTest, AppointmentWithoutIdIsSkippedSilently) {
    // Built but never stored, so it has no id. setAlarm neither logs nor arms anything for it.
    const Appointment unsaved = test::appointmentAt(LocalDateTime::local(2026, 5, 5), 9, 0, QStringLiteral("x"));
    EXPECT_EQ(alarmLines([&] { test::awaitTask(alarms().setAlarm(unsaved)); }), QStringList());
    EXPECT_TRUE(alarms().pendingIds().isEmpty());
}

// --- fire time and title ----------------------------------------------------------------------

TEST_F(AlarmHelperTest, EarlyOffsetMovesTheFireTimeButNotTheTitle) {
    struct Case {
        const char* name;
        qint64 early;
        const char* fireTime;
    };
    // The offset counts in minutes before the appointment. 15 gives 9:45, and 24*60 gives the same
    // time on the day before. A negative offset still appears in the log line, but the fire time
    // does not move.
    const Case cases[] = {
        {"15 minutes early", 15, "2026-05-04 09:45:00.000"},
        {"no offset", 0, "2026-05-04 10:00:00.000"},
        {"negative offset counts as none", -5, "2026-05-04 10:00:00.000"},
        {"a day early", 24 * 60, "2026-05-03 10:00:00.000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is reset to 08:00 on 2 May for every case. Even the day-early fire time is
        // then about 26 h ahead, well past the 10-second "too soon" band.
        clock_.set(LocalDateTime::local(2026, 5, 2, 8, 0));
        const Appointment a = storedAt(LocalDateTime::local(2026, 5, 4), 10, 0, QStringLiteral("Dentist"), 0, c.early);
        const QStringList lines = alarmLines([&] { test::awaitTask(alarms().setAlarm(a)); });
        ASSERT_EQ(lines.size(), 2);
        // The first log line shows the raw `early` value, so -5 is logged even though it has no
        // effect.
        EXPECT_EQ(lines[0], line(QStringLiteral(": Scheduling alarm %1 for %2 with early offset %3")
                                      .arg(*a.id)
                                      .arg(QLatin1String(c.fireTime))
                                      .arg(c.early)));
        const std::optional<AlarmHelper::PendingAlarm> pending = alarms().pendingAlarm(*a.id);
        ASSERT_TRUE(pending);
        // The title comes from the appointment's own time of day, never from the shifted fire
        // time.
        EXPECT_EQ(pending->fireTime.toDisplayString(), QLatin1String(c.fireTime));
        EXPECT_EQ(pending->title, QStringLiteral("10:00 AM"));
    }
}

// Hour 0 shows as 12 AM and 12 as 12 PM. The hour has no leading zero, and the minutes always take
// two digits.
TEST(AlarmTitle, TwelveHourClockFromTheTimeOfDay) {
    struct Case {
        int hour, minute;
        const char* title;
    };
    const Case cases[] = {
        {0, 5, "12:05 AM"}, {0, 0, "12:00 AM"},  {9, 5, "9:05 AM"},   {11, 59, "11:59 AM"},
        {12, 0, "12:00 PM"}, {13, 7, "1:07 PM"}, {23, 59, "11:59 PM"}, {10, 0, "10:00 AM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(alarmTitle(TimeOfDay{c.hour, c.minute}), QLatin1String(c.title));
    }
}

// --- timers -----------------------------------------------------------------------------------

TEST_F(AlarmHelperTest, FiredTimerHandsTheNotificationOverAndDropsItsEntry) {
    const Appointment a = storedAt(LocalDateTime::local(2026, 5, 4), 10, 0, QStringLiteral("Dentist"), 0, 15);
    // A 15-minute early offset on a 10:00 appointment puts the fire time exactly at 9:45, so the
    // delay is 0 ms.
    clock_.set(LocalDateTime::local(2026, 5, 4, 9, 45));  // the fire time itself: an immediate timer

    QStringList lines = alarmLines([&] {
        test::awaitTask(alarms().setAlarm(a));
        EXPECT_TRUE(service_.shown.isEmpty());  // fires on a later turn of the loop, not inside setAlarm
        // Waits up to 5 s for the fired timer to remove its entry from the pending map.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !alarms().pendingAlarm(*a.id); }, 5000));
    });

    ASSERT_EQ(service_.shown.size(), 1);
    const NotificationRequest& shown = service_.shown[0];
    // The notification identifier is the appointment id as a decimal string, which handleAction
    // later receives back.
    EXPECT_EQ(shown.identifier, QString::number(*a.id));
    EXPECT_EQ(shown.title, QStringLiteral("10:00 AM"));
    EXPECT_EQ(shown.subtitle, QString());
    EXPECT_EQ(shown.body, QStringLiteral("Dentist"));
    EXPECT_FALSE(shown.silent);
    // Action keys and labels alternate: "snooze" and "dismiss", each followed by the text shown
    // for it.
    EXPECT_EQ(shown.actions, QStringList({"snooze", "Snooze 10 minutes", "dismiss", "Dismiss"}));
    EXPECT_EQ(shown.appName, QStringLiteral("Dayvane"));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), line(QStringLiteral(": Windows notification shown for %1").arg(*a.id)));
}

TEST_F(AlarmHelperTest, SecondSetAlarmForOneIdReplacesTheFirstTimer) {
    Appointment a = storedAt(LocalDateTime::local(2026, 5, 4), 10, 0, QStringLiteral("first"));
    // Now equals the fire time, so this arms a 0 ms timer.
    test::awaitTask(alarms().setAlarm(a));  // exactly now: would fire at the next turn
    a.text = QStringLiteral("second");
    // Arming the same id again replaces the entry. The new timer carries the changed text.
    test::awaitTask(alarms().setAlarm(a));
    // Only one entry remains for the id.
    EXPECT_EQ(alarms().pendingIds(), QList<qint64>{*a.id});

    ASSERT_TRUE(QTest::qWaitFor([&] { return !service_.shown.isEmpty(); }, 5000));
    QTest::qWait(50);  // give a stray first timer the chance to fire as well
    // After the grace period only one notification has appeared, and it carries the second text,
    // so the first timer never fired.
    ASSERT_EQ(service_.shown.size(), 1);
    EXPECT_EQ(service_.shown[0].body, QStringLiteral("second"));
}

TEST_F(AlarmHelperTest, ReArmingWhileANotificationIsHandedOverKeepsTheNewTimer) {
    Appointment a = storedAt(LocalDateTime::local(2026, 5, 4), 10, 0, QStringLiteral("first"));
    // holdShows keeps a started show from finishing. `started` counts the shows begun.
    service_.holdShows = true;
    test::awaitTask(alarms().setAlarm(a));  // due now
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_.started == 1; }, 5000));

    // The user moves the appointment to 11:00 while the first notification is still on its way.
    a.wann = {11, 0};
    a.text = QStringLiteral("second");
    // Now is 10:00 and the new time is 11:00, so the new timer waits 3 600 000 ms.
    test::awaitTask(alarms().setAlarm(a));
    service_.holdShows = false;
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_.shown.size() == 1; }, 5000));
    // Leaves time for whatever runs after the held show completes.
    QTest::qWait(20);

    // When the held show finishes, it must not remove the newer entry that replaced its own.
    const std::optional<AlarmHelper::PendingAlarm> pending = alarms().pendingAlarm(*a.id);
    ASSERT_TRUE(pending);
    EXPECT_TRUE(pending->waiting);
    EXPECT_EQ(pending->appointment.text, QStringLiteral("second"));
    EXPECT_EQ(pending->delayMs, 3'600'000);
}

TEST_F(AlarmHelperTest, CancelAlarmDropsThePendingTimer) {
    const Appointment armed = storedAt(LocalDateTime::local(2026, 5, 4), 10, 0, QStringLiteral("armed"));
    test::awaitTask(alarms().setAlarm(armed));
    // Cancelling writes exactly one log line.
    EXPECT_EQ(alarmLines([&] { test::awaitTask(alarms().cancelAlarm(*armed.id)); }),
              QStringList{line(QStringLiteral(": Cancelling alarm %1").arg(*armed.id))});
    EXPECT_TRUE(alarms().pendingIds().isEmpty());
    // The cancelled timer was due at once. Waiting 50 ms with nothing shown proves it never fired.
    QTest::qWait(50);
    EXPECT_TRUE(service_.shown.isEmpty());
}

TEST_F(AlarmHelperTest, CancelAlarmOfAnUnknownIdOnlyLogs) {
    // Now is a day before `other`, so its timer stays waiting for the whole test.
    clock_.set(LocalDateTime::local(2026, 5, 3, 10, 0));
    const Appointment other = storedAt(LocalDateTime::local(2026, 5, 4), 10, 0, QStringLiteral("other"));
    test::awaitTask(alarms().setAlarm(other));
    // An unknown id is still logged, but nothing else changes.
    EXPECT_EQ(alarmLines([&] { test::awaitTask(alarms().cancelAlarm(9999)); }),
              QStringList{line(QStringLiteral(": Cancelling alarm 9999"))});
    EXPECT_EQ(alarms().pendingIds(), QList<qint64>{*other.id});
    EXPECT_TRUE(alarms().pendingAlarm(*other.id)->waiting);
}

TEST_F(AlarmHelperTest, ReminderMoreThanTwentyFourDaysAheadWaitsInsteadOfFiringAtOnce) {
    // Longer than one QTimer interval can hold (2^31 - 1 ms, about 24.8 days).
    const Appointment far = storedAt(LocalDateTime::local(2026, 6, 13), 10, 0, QStringLiteral("far"));
    test::awaitTask(alarms().setAlarm(far));
    const std::optional<AlarmHelper::PendingAlarm> pending = alarms().pendingAlarm(*far.id);
    ASSERT_TRUE(pending);
    // Forty days is 3 456 000 000 ms, more than 2 147 483 647. delayMs still records the full
    // delay.
    EXPECT_EQ(pending->delayMs, LocalDateTime::local(2026, 5, 4, 10, 0).microsecondsTo(
                                    LocalDateTime::local(2026, 6, 13, 10, 0)) / 1000);
    // A delay that overflowed into a short timer would show the reminder within this wait.
    QTest::qWait(50);
    EXPECT_TRUE(service_.shown.isEmpty());
    EXPECT_TRUE(alarms().pendingAlarm(*far.id)->waiting);
}

// --- late reminders ---------------------------------------------------------------------------

TEST_F(AlarmHelperTest, ReminderDueBeforeAnAppointmentStillAheadIsShownAtOnceAndTheRowStays) {
    // The pass at midnight: a weekly 00:30 appointment that reminds an hour early, and a one-off at
    // 9:00 whose reminder a day early fell due while the program was closed.
    const LocalDateTime midnight = LocalDateTime::local(2026, 5, 4);
    clock_.set(midnight);
    // Weekly (repeat code 3) at 00:30 with a 60-minute offset, so its fire time of 23:30 on 3 May
    // has passed while the appointment is still ahead.
    const Appointment weekly = storedAt(midnight, 0, 30, QStringLiteral("Night shift"), 3, 60);
    // A one-off at 9:00 with a 1440-minute offset. Its fire time was 9:00 on 3 May.
    const Appointment oneOff = storedAt(midnight, 9, 0, QStringLiteral("Dentist"), 0, 24 * 60);

    const QStringList lines = alarmLines([&] {
        test::awaitTask(alarms().scheduleUpcomingAlarms());
        EXPECT_TRUE(QTest::qWaitFor([&] { return service_.shown.size() == 2; }, 5000));
    });

    // A reminder past its fire time but before its appointment logs "in the past" and is then
    // armed with a 0 ms timer instead of being dropped.
    EXPECT_TRUE(lines.contains(line(QStringLiteral(": Alarm is in the past for %1").arg(*weekly.id))));
    EXPECT_TRUE(lines.contains(
        line(QStringLiteral(": Scheduling alarm %1 for 2026-05-03 23:30:00.000 with early offset 60").arg(*weekly.id))));
    EXPECT_TRUE(lines.contains(line(QStringLiteral(": Windows timer scheduled for %1 in 0s").arg(*weekly.id))));
    ASSERT_EQ(service_.shown.size(), 2);
    EXPECT_EQ(service_.shown[0].title, QStringLiteral("12:30 AM"));
    EXPECT_EQ(service_.shown[1].body, QStringLiteral("Dentist"));
    // The rows are unchanged, so neither appointment is moved or marked done before it happens.
    EXPECT_EQ(*rowWithId(*weekly.id), weekly);  // not moved before it happens
    EXPECT_EQ(*rowWithId(*oneOff.id), oneOff);

    // A second pass in the same run (a wake ten minutes later) shows neither again.
    clock_.set(midnight.addSeconds(600));
    // Only swallows the output of the second pass.
    test::StdoutCapture quiet;
    test::awaitTask(alarms().scheduleUpcomingAlarms());
    EXPECT_TRUE(alarms().pendingIds().isEmpty());
    EXPECT_EQ(service_.shown.size(), 2);
}

TEST_F(AlarmHelperTest, ReminderThatFiredIsNotArmedAgainForTheSameOccurrence) {
    // A daily appointment with a 15-minute offset. With the clock at 9:45 it fires at once.
    const Appointment a = storedAt(LocalDateTime::local(2026, 5, 4), 10, 0, QStringLiteral("Dentist"), 1, 15);
    clock_.set(LocalDateTime::local(2026, 5, 4, 9, 45));
    test::StdoutCapture quiet;
    test::awaitTask(alarms().setAlarm(a));
    ASSERT_TRUE(QTest::qWaitFor([&] { return service_.shown.size() == 1; }, 5000));

    struct Case {
        const char* name;
        LocalDateTime now;
    };
    // Both times fall on the occurrence that already fired. At 9:50 the reminder is late. At 9:00
    // its fire time is 45 minutes ahead again.
    const Case cases[] = {
        {"late, before the appointment", LocalDateTime::local(2026, 5, 4, 9, 50)},
        {"on time again after the clock was set back", LocalDateTime::local(2026, 5, 4, 9, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock_.set(c.now);
        // In both cases no timer is armed, because this occurrence's reminder was already shown.
        test::awaitTask(alarms().setAlarm(a));
        EXPECT_TRUE(alarms().pendingIds().isEmpty());
    }
    EXPECT_EQ(service_.shown.size(), 1);
}

// --- a reminder the desktop cannot show at once -----------------------------------------------

TEST_F(AlarmHelperTest, DueReminderSetsUpTheServiceAgainOrGoesToTheAppsOwnWindow) {
    // A value the fake understands as refusing every show, not just a count of them.
    constexpr int kRefuseAll = test::FakeNotificationService::kRefuseAll;
    struct Case {
        const char* name;
        bool serverAtStart;   // what the start's set-up answers
        bool serverWhenDue;   // what a set-up answers when the reminder is due
        int refusedShows;
        bool onDesktop;       // shown by the service; otherwise handed to the app's window
        int setups;           // set-ups in all, the start's included
        int shows;            // shows tried
        const char* reason;   // handed to the window
    };
    // Read across the rows: there is at most one extra set-up per reminder, made once a set-up or
    // a show has failed, and at most two show attempts. A reminder goes to the app's window, with
    // a reason, only after the second set-up gets no answer or the second show is refused.
    const Case cases[] = {
        {"server up all along: no second set-up", true, true, 0, true, 1, 1, ""},
        {"server started after the app: set up again, then shown", false, true, 0, true, 2, 1, ""},
        {"server refused one show: set up again, shown", true, true, 1, true, 2, 2, ""},
        {"no server at all: the app's window", false, false, 0, false, 2, 0,
         "no notification server answered the set-up"},
        {"server refuses every show: the app's window", true, true, kRefuseAll, false, 2, 2,
         "the notification server refused the notification"},
    };
    // Both handlers cover every case. `handed` collects reminders passed to the window, and
    // `reported` must stay empty at the end.
    QList<UndeliveredReminder> handed;
    ScopedUndeliveredReminderHandler window([&](const UndeliveredReminder& reminder) { handed << reminder; });
    QStringList reported;
    ScopedUncaughtErrorHandler errors([&](const QString& text) { reported << text; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handed.clear();
        // Each case has its own fake with fresh counters, and the checks below read this one
        // rather than service_.
        test::FakeNotificationService service;
        service.setupAnswer = c.serverAtStart;
        // The start's set-up is answered by serverAtStart. The answer is then switched to the one
        // given when the reminder is due.
        test::awaitTask(AlarmHelper::initNotifications());
        service.setupAnswer = c.serverWhenDue;
        service.refuseShows = c.refusedShows;
        // The case name serves as the body, so each notification or handed reminder can be traced
        // to its case.
        const Appointment a = storedAt(LocalDateTime::local(2026, 5, 4), 10, 0, QString::fromLatin1(c.name));

        const QStringList lines = alarmLines([&] {
            test::awaitTask(alarms().setAlarm(a));  // due now
            // Shown either way: the entry leaves the map.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !alarms().pendingAlarm(*a.id); }, 5000));
        });

        EXPECT_EQ(service.setups.size(), c.setups);
        EXPECT_EQ(service.started, c.shows);
        const QString last =
            c.onDesktop ? line(QStringLiteral(": Windows notification shown for %1").arg(*a.id))
                        : line(QStringLiteral(": Desktop notifications are not available, reminder %1 shown in "
                                              "Dayvane's own window (%2)")
                                   .arg(*a.id)
                                   .arg(QString::fromLatin1(c.reason)));
        // Exactly three lines per case: two for arming, then the line saying where the reminder
        // went.
        EXPECT_EQ(lines, QStringList({line(QStringLiteral(": Scheduling alarm %1 for 2026-05-04 10:00:00.000 with "
                                                          "early offset 0").arg(*a.id)),
                                      line(QStringLiteral(": Windows timer scheduled for %1 in 0s").arg(*a.id)), last}));
        if (c.onDesktop) {
            ASSERT_EQ(service.shown.size(), 1);
            EXPECT_EQ(service.shown[0].body, QString::fromLatin1(c.name));
            EXPECT_TRUE(handed.isEmpty());
        } else {
            EXPECT_TRUE(service.shown.isEmpty());
            ASSERT_EQ(handed.size(), 1);
            EXPECT_EQ(handed[0].title, QStringLiteral("10:00 AM"));
            EXPECT_EQ(handed[0].body, QString::fromLatin1(c.name));
            EXPECT_EQ(handed[0].reason, QString::fromLatin1(c.reason));
        }
    }
    EXPECT_TRUE(reported.isEmpty()) << reported.join(QLatin1Char('\n')).toStdString();
}

TEST_F(AlarmHelperTest, WithoutAWindowToShowItAnUndeliveredReminderIsReportedAndItsEntryStays) {
    // A default-constructed handler stands for having no window, so an undelivered reminder can
    // only be reported as an error.
    ScopedUndeliveredReminderHandler noWindow{UndeliveredReminderHandler()};
    QStringList reported;
    ScopedUncaughtErrorHandler handler([&](const QString& text) { reported << text; });
    service_.setupAnswer = false;
    test::awaitTask(AlarmHelper::initNotifications());
    const Appointment a = storedAt(LocalDateTime::local(2026, 5, 4), 10, 0, QStringLiteral("Dentist"));

    const QStringList lines = alarmLines([&] {
        test::awaitTask(alarms().setAlarm(a));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !reported.isEmpty(); }, 5000));
    });

    // The report is the window's reason, prefixed with "Unhandled error: ".
    EXPECT_EQ(reported, QStringList{QStringLiteral("Unhandled error: no notification server answered the set-up")});
    const std::optional<AlarmHelper::PendingAlarm> pending = alarms().pendingAlarm(*a.id);
    ASSERT_TRUE(pending);
    // The entry stays in the map but is no longer waiting, which makes it a stuck entry.
    EXPECT_FALSE(pending->waiting);
    EXPECT_EQ(lines.size(), 2);  // the arming lines only: nothing was shown
    EXPECT_TRUE(service_.shown.isEmpty());

    // The reminder was never shown, so arming the same occurrence again replaces the stuck entry
    // with a fresh timer.
    service_.setupAnswer = true;
    // At 9:00 the same occurrence's fire time is an hour ahead, so arming it again gives a fresh
    // waiting timer.
    clock_.set(LocalDateTime::local(2026, 5, 4, 9, 0));
    test::awaitTask(alarms().setAlarm(a));
    EXPECT_TRUE(alarms().pendingAlarm(*a.id)->waiting);
}

// --- catch-up ---------------------------------------------------------------------------------

TEST_F(AlarmHelperTest, CatchUpMarksPastOneOffsDoneAndMovesRepeatingOnesToTheirFirstOccurrenceFromNow) {
    // The cases cover done and not done, one-off and repeating, and within and beyond various ages
    // before 20 May.
    const LocalDateTime now = LocalDateTime::local(2026, 5, 20, 12, 0);  // a Wednesday
    clock_.set(now);
    Appointment oldDone = test::appointmentAt(LocalDateTime::local(2026, 4, 1), 8, 0, QStringLiteral("done long ago"));
    oldDone.done = 1;
    oldDone = stored(oldDone);
    Appointment alreadyDone = test::appointmentAt(LocalDateTime::local(2026, 5, 8), 8, 0, QStringLiteral("done before"));
    alreadyDone.done = 1;
    alreadyDone = stored(alreadyDone);
    // Weekly (repeat code 3) since Friday 10 April, 40 days back.
    const Appointment fortyDays = storedAt(LocalDateTime::local(2026, 4, 10), 8, 30, QStringLiteral("weekly"), 3);
    const Appointment tooOld = storedAt(LocalDateTime::local(2026, 4, 19), 9, 0, QStringLiteral("31 days ago"));
    const Appointment oneOff = storedAt(LocalDateTime::local(2026, 5, 10), 9, 0, QStringLiteral("ten days ago"));
    const Appointment daily = storedAt(LocalDateTime::local(2026, 5, 10), 10, 0, QStringLiteral("daily"), 1);
    const Appointment yesterday = storedAt(LocalDateTime::local(2026, 5, 19), 9, 0, QStringLiteral("yesterday"));
    const Appointment laterToday = storedAt(now, 13, 0, QStringLiteral("later today"), 1);

    // The lines follow the appointments' date and time order. oldDone (1 April) and laterToday
    // produce no line at all.
    EXPECT_EQ(alarmLines([&] { test::awaitTask(alarms().processPastRepeats()); }),
              (QStringList{
                  line(QStringLiteral(": Auto-rescheduling past repeating appointment %1").arg(*fortyDays.id)),
                  line(QStringLiteral(": NOT Auto-rescheduling appointment %1").arg(*tooOld.id)),
                  line(QStringLiteral(": NOT Auto-rescheduling appointment %1").arg(*alreadyDone.id)),
                  line(QStringLiteral(": NOT Auto-rescheduling appointment %1").arg(*oneOff.id)),
                  line(QStringLiteral(": Auto-rescheduling past repeating appointment %1").arg(*daily.id)),
                  line(QStringLiteral(": NOT Auto-rescheduling appointment %1").arg(*yesterday.id)),
              }));

    // Every past one-off, including the 31-day-old one, ends up done.
    for (const Appointment& a : {tooOld, oneOff, yesterday, alreadyDone}) EXPECT_EQ(rowWithId(*a.id)->done, 1);
    // oldDone is left exactly as stored, and so is laterToday, which is still ahead.
    EXPECT_EQ(*rowWithId(*oldDone.id), oldDone);
    EXPECT_EQ(*rowWithId(*laterToday.id), laterToday);
    // Both repeating rows were replaced by moved copies.
    EXPECT_FALSE(rowWithId(*daily.id));
    EXPECT_FALSE(rowWithId(*fortyDays.id));
    // One move each, straight to the first occurrence from now on.
    QMap<QString, LocalDateTime> moved;
    // Rows with ids above laterToday's can only be the copies inserted by the moves, because new
    // ids exceed all earlier ones.
    for (const Row& row : test::allAppointmentRows()) {
        const Appointment a = Appointment::fromMap(row);
        if (*a.id > *laterToday.id) moved.insert(a.text, a.datum);
    }
    EXPECT_EQ(moved.size(), 2);
    // At 12:00, today's 10:00 has passed, so the daily one lands on 21 May.
    EXPECT_EQ(moved.value(QStringLiteral("daily")), LocalDateTime::local(2026, 5, 21));  // today's 10:00 passed
    // From Friday 10 April, stepping by whole weeks reaches 22 May, which is six weeks later. It
    // moves there in one step, not one week at a time.
    EXPECT_EQ(moved.value(QStringLiteral("weekly")), LocalDateTime::local(2026, 5, 22));  // the next Friday
    // The catch-up itself arms no timer.
    EXPECT_TRUE(alarms().pendingIds().isEmpty());
}

// --- start-up pass ----------------------------------------------------------------------------

TEST_F(AlarmHelperTest, StartUpPassArmsWhatFallsWithinFortyEightHours) {
    const LocalDateTime now = LocalDateTime::local(2026, 5, 4, 10, 0);
    clock_.set(now);
    const Appointment earlierToday = storedAt(now, 8, 0, QStringLiteral("earlier today"));
    // 9:00 on 6 May is 47 h after now, inside the 48-hour window. The next line's 11:00 is 49 h
    // after, outside it.
    const Appointment in47h = storedAt(LocalDateTime::local(2026, 5, 6), 9, 0, QStringLiteral("in 47 h"));
    const Appointment in49h = storedAt(LocalDateTime::local(2026, 5, 6), 11, 0, QStringLiteral("in 49 h"));
    // Today's 9:00 has passed, so the catch-up moves this one to tomorrow, which is then armed.
    const Appointment dailyPast = storedAt(now, 9, 0, QStringLiteral("daily, earlier today"), 1);

    const QStringList lines = alarmLines([&] { test::awaitTask(alarms().scheduleUpcomingAlarms()); });

    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines.first(), line(QStringLiteral(": Processing past repeats and scheduling alarms for next 2 days")));
    // The reported count of 3 exceeds the 2 entries left pending. earlierToday went through
    // setAlarm too, as its past-alarm line shows.
    EXPECT_EQ(lines.last(), line(QStringLiteral(": Found and scheduled 3 alarms for the next 2 days")));
    EXPECT_TRUE(lines.contains(line(QStringLiteral(": Alarm is in the past for %1").arg(*earlierToday.id))));
    // Today's passed occurrence of the daily one is moved on by the catch-up, and tomorrow's armed.
    EXPECT_TRUE(lines.contains(
        line(QStringLiteral(": Auto-rescheduling past repeating appointment %1").arg(*dailyPast.id))));
    EXPECT_FALSE(rowWithId(*dailyPast.id));
    // The last row listed is taken as the one the daily move inserted.
    const qint64 movedDaily = *Appointment::fromMap(test::allAppointmentRows().last()).id;
    EXPECT_EQ(rowWithId(movedDaily)->datum, LocalDateTime::local(2026, 5, 5));
    // pendingIds is compared in ascending id order, which is also why the next test sorts its
    // expectation.
    EXPECT_EQ(alarms().pendingIds(), (QList<qint64>{*in47h.id, movedDaily}));
    EXPECT_FALSE(alarms().pendingAlarm(*in49h.id));
    // The past one-off was marked done rather than armed.
    EXPECT_EQ(rowWithId(*earlierToday.id)->done, 1);
}

TEST_F(AlarmHelperTest, StartUpPassConsidersOnlyTheFirstFiftyOfTheWeek) {
    const LocalDateTime now = LocalDateTime::local(2026, 5, 4, 10, 0);
    clock_.set(now);
    // Sixty appointments tomorrow, stored latest first so that ids run against the time order.
    QList<qint64> idsInTimeOrder;
    // Minute i of 8 o'clock for i from 59 down to 0, since i / 60 is always 0. Storing the latest
    // first makes ids fall as times rise, and prepend keeps the list in time order.
    for (int i = 59; i >= 0; --i) {
        idsInTimeOrder.prepend(
            *storedAt(LocalDateTime::local(2026, 5, 5), 8 + i / 60, i % 60, QStringLiteral("n%1").arg(i)).id);
    }

    const QStringList lines = alarmLines([&] { test::awaitTask(alarms().scheduleUpcomingAlarms()); });

    EXPECT_EQ(lines.last(), line(QStringLiteral(": Found and scheduled 50 alarms for the next 2 days")));
    // Only the 50 earliest times, 8:00 to 8:49, are armed. These hold the 50 highest ids, sorted
    // to match pendingIds.
    QList<qint64> expected = idsInTimeOrder.mid(0, 50);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(alarms().pendingIds(), expected);
}

TEST_F(AlarmHelperTest, InitNotificationsSetsUpTheServiceAndFailsWithoutOne) {
    test::awaitTask(AlarmHelper::initNotifications());
    ASSERT_EQ(service_.setups.size(), 1);
    // The set-up receives the app name and a second argument, "requireCreate".
    EXPECT_EQ(service_.setups[0].first, QStringLiteral("Dayvane"));
    EXPECT_EQ(service_.setups[0].second, QStringLiteral("requireCreate"));

    // With no service installed, initNotifications throws instead of returning.
    ScopedNotificationService none(nullptr);
    EXPECT_THROW(test::awaitTask(AlarmHelper::initNotifications()), std::runtime_error);
}

}  // namespace

}  // namespace dayvane

namespace dayvane {

namespace {

// --- Snooze and dismiss -------------------------------------------------------------------------

TEST_F(AlarmHelperTest, SnoozedReminderIsShownAgainTenMinutesLaterAlsoAfterAWake) {
    // Today at 10:00 equals now, so the reminder is due immediately.
    const Appointment tea = storedAt(clock_.currentTime(), 10, 0, "Tea");
    const QString id = QString::number(*tea.id);
    // The lines are discarded. Wrapping the call only keeps the scheduler's output out of the test
    // log.
    alarmLines([&] {
        test::awaitTask(AlarmHelper::initNotifications());
        test::awaitTask(alarms().setAlarm(tea));  // due now: fires at the next turn of the loop
        ASSERT_TRUE(QTest::qWaitFor([&] { return service_.shown.size() == 1; }, 5000));
    });
    EXPECT_EQ(service_.shown[0].actions, QStringList({"snooze", "Snooze 10 minutes", "dismiss", "Dismiss"}));

    // handleAction takes the notification identifier and an action key. Snoozing sets the time to
    // now plus ten minutes, here 10:10.
    const QStringList snoozing = alarmLines([&] { alarms().handleAction({id, "snooze"}); });
    EXPECT_EQ(snoozing, QStringList({line(": Snoozing reminder " + id + " until 2026-05-04 10:10:00.000")}));
    ASSERT_EQ(alarms().pendingSnoozes().size(), 1);

    // The machine sleeps: the event loop's timers stand still while the wall clock moves on.
    clock_.advanceMicroseconds(9 * 60 * kSecond);
    alarms().rearmFromFireTimes();
    QTest::qWait(50);
    EXPECT_EQ(service_.shown.size(), 1) << "not before its 10 minutes";
    // This is the 10-minute mark, so rearming now shows the snoozed reminder.
    clock_.advanceMicroseconds(60 * kSecond);
    const QStringList shown = alarmLines([&] {
        alarms().rearmFromFireTimes();
        ASSERT_TRUE(QTest::qWaitFor([&] { return service_.shown.size() == 2; }, 5000));
        QTest::qWait(20);
    });
    EXPECT_EQ(shown, QStringList({line(": Snoozed reminder shown for " + id)}));
    EXPECT_EQ(service_.shown[1].title, service_.shown[0].title);
    EXPECT_EQ(service_.shown[1].body, "Tea");
    // The repeat carries the same actions, so it can be snoozed again.
    EXPECT_EQ(service_.shown[1].actions, service_.shown[0].actions) << "it can be snoozed again";
    // Showing a snoozed reminder removes it from the snooze list.
    EXPECT_TRUE(alarms().pendingSnoozes().isEmpty());
}

TEST_F(AlarmHelperTest, DismissOrCancelDropsAWaitingSnooze) {
    const Appointment tea = storedAt(clock_.currentTime(), 10, 0, "Tea");
    const QString id = QString::number(*tea.id);
    alarmLines([&] {
        test::awaitTask(AlarmHelper::initNotifications());
        test::awaitTask(alarms().setAlarm(tea));
        ASSERT_TRUE(QTest::qWaitFor([&] { return service_.shown.size() == 1; }, 5000));
        // Id 99 was never shown, so snoozing it is ignored.
        alarms().handleAction({QStringLiteral("99"), QStringLiteral("snooze")});  // never shown: nothing
        EXPECT_TRUE(alarms().pendingSnoozes().isEmpty());
        alarms().handleAction({id, "snooze"});
        // Dismiss removes the snooze that was just set.
        alarms().handleAction({id, "dismiss"});
        EXPECT_TRUE(alarms().pendingSnoozes().isEmpty());
        alarms().handleAction({id, "snooze"});
        // cancelAlarm also drops a waiting snooze for its id.
        test::awaitTask(alarms().cancelAlarm(*tea.id));
        EXPECT_TRUE(alarms().pendingSnoozes().isEmpty());
    });
    // At 11 minutes every dropped snooze would have fallen due. Only the original show is
    // expected.
    clock_.advanceMicroseconds(11 * 60 * kSecond);
    alarms().rearmFromFireTimes();
    QTest::qWait(50);
    EXPECT_EQ(service_.shown.size(), 1);
}

}  // namespace

}  // namespace dayvane
