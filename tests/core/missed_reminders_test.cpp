// Reminders missed while the program was closed: which ones a start collects from a real store
// (one-offs, every occurrence of a repeat stepped by its rule, across Berlin's change to winter
// time on Sunday 25 October 2026), the summary's texts, the last-run file, and that a reminder the
// start-up pass shows late is not in the summary too.
#include "missed_reminders.h"

#include "alarm_helper.h"
#include "await.h"
#include "capture_stdout.h"
#include "clock.h"
#include "database_helper.h"
#include "fake_notification_service.h"
#include "fresh_store.h"
#include "last_run_record.h"
#include "pending_alarms_cleanup.h"
#include "store_test_util.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace dayvane {

namespace {

// One appointment to insert. The cases use `repeats` 1 for daily, 2 for weekdays only and 3 for
// weekly, `early` as minutes between reminder and appointment, and a nonzero `done` for one
// already done.
struct Stored {
    int month, day, hour, minute;  // 2026
    QString text;
    qint64 repeats = 0;
    qint64 early = 0;
    int done = 0;
};

// One expected missed occurrence. The time is the appointment's own time, not the earlier
// reminder's: the "early reminder" case expects 00:30, not 23:30.
struct At {
    int month, day, hour, minute;  // 2026
    QString text;
};

// Every time in these tests is local wall time in the same year, so a wall-clock hour on either
// side of the clock change maps to a different offset.
LocalDateTime at(int month, int day, int hour, int minute) { return LocalDateTime::local(2026, month, day, hour, minute); }

// `clock_` is declared before `scoped_`, which takes its address; members are destroyed in reverse
// order, so the clock is uninstalled before it dies. `store_` is optional so that each case can
// swap in an empty store.
class MissedRemindersTest : public ::testing::Test {
protected:
    // The appointment is built from midnight of its day plus the hour and minute. The capture
    // keeps whatever the insert prints out of the test output.
    void store(const Stored& s) {
        Appointment a = test::appointmentAt(at(s.month, s.day, 0, 0), s.hour, s.minute, s.text, s.repeats);
        a.early = s.early;
        a.done = s.done;
        test::StdoutCapture quiet;
        test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
    }

    // The fake clock is moved to `now` first, so code that reads the clock and the `now` argument
    // agree.
    QList<MissedReminder> collect(const LocalDateTime& lastRun, const LocalDateTime& now) {
        clock_.set(now);
        test::StdoutCapture quiet;
        return test::awaitTask(collectMissedReminders(lastRun, now));
    }

    FakeClock clock_{at(10, 1, 0, 0)};
    ScopedClock scoped_{&clock_};
    std::optional<test::FreshStore> store_{std::in_place};
};

TEST_F(MissedRemindersTest, CollectsEveryReminderThatFellDueWhileClosed) {
    struct Case {
        const char* name;
        QList<Stored> stored;
        LocalDateTime lastRun, now;
        QList<At> expected;
    };
    // Worked example for the early cases: "Late show" at 00:30 with `early` 60 reminds at 23:30
    // the evening before. A last run at 23:45 came after that reminder, so it was shown then. A
    // last run at 23:00 came before it, so it is missed. For the weekdays case, starting on a
    // Friday, the expected days jump from Friday to Monday.
    const Case cases[] = {
        {"one-off while closed", {{10, 26, 9, 0, "Dentist"}}, at(10, 25, 20, 0), at(10, 27, 8, 0),
         {{10, 26, 9, 0, "Dentist"}}},
        {"one-off before the last run: shown then", {{10, 25, 12, 0, "Dentist"}}, at(10, 25, 20, 0), at(10, 27, 8, 0), {}},
        {"one-off already done", {{10, 26, 9, 0, "Dentist", 0, 0, 1}}, at(10, 25, 20, 0), at(10, 27, 8, 0), {}},
        {"early reminder before the last run, appointment after it", {{10, 26, 0, 30, "Late show", 0, 60}},
         at(10, 25, 23, 45), at(10, 27, 8, 0), {}},
        {"early reminder after the last run", {{10, 26, 0, 30, "Late show", 0, 60}}, at(10, 25, 23, 0),
         at(10, 27, 8, 0), {{10, 26, 0, 30, "Late show"}}},
        {"daily over several days across the change to winter time", {{10, 24, 9, 0, "Vitamins", 1}},
         at(10, 24, 10, 0), at(10, 27, 8, 0), {{10, 25, 9, 0, "Vitamins"}, {10, 26, 9, 0, "Vitamins"}}},
        {"daily, the stored date long before the last run", {{9, 1, 9, 0, "Vitamins", 1}}, at(10, 24, 10, 0),
         at(10, 26, 9, 30), {{10, 25, 9, 0, "Vitamins"}, {10, 26, 9, 0, "Vitamins"}}},
        {"weekdays skip the weekend", {{10, 23, 12, 0, "Lunch walk", 2, 5}}, at(10, 23, 8, 0), at(10, 27, 13, 0),
         {{10, 23, 12, 0, "Lunch walk"}, {10, 26, 12, 0, "Lunch walk"}, {10, 27, 12, 0, "Lunch walk"}}},
        {"weekly on Mondays over four weeks", {{10, 5, 8, 30, "Stand-up", 3, 15}}, at(10, 6, 7, 0),
         at(11, 3, 7, 0),
         {{10, 12, 8, 30, "Stand-up"}, {10, 19, 8, 30, "Stand-up"}, {10, 26, 8, 30, "Stand-up"},
          {11, 2, 8, 30, "Stand-up"}}},
        {"appointment still ahead: shown late by the pass, not here", {{10, 27, 9, 0, "Dentist", 0, 120}},
         at(10, 26, 20, 0), at(10, 27, 8, 0), {}},
        {"repeat whose current occurrence is still ahead", {{10, 24, 9, 0, "Vitamins", 1, 90}}, at(10, 25, 20, 0),
         at(10, 26, 8, 0), {}},
        {"mixed, in time order", {{10, 26, 9, 0, "Dentist"}, {10, 24, 8, 0, "Vitamins", 1}}, at(10, 25, 10, 0),
         at(10, 26, 9, 30), {{10, 26, 8, 0, "Vitamins"}, {10, 26, 9, 0, "Dentist"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old store is destroyed before the next one is built, so each case starts empty and
        // two stores never exist at once.
        store_.reset();
        store_.emplace();
        for (const Stored& s : c.stored) store(s);
        QList<MissedReminder> expected;
        for (const At& e : c.expected) expected.append({at(e.month, e.day, e.hour, e.minute), e.text});
        const QList<MissedReminder> missed = collect(c.lastRun, c.now);
        // An ASSERT inside the loop returns from the whole test, so the cases after a size
        // mismatch are not run.
        ASSERT_EQ(missed.size(), expected.size());
        for (qsizetype i = 0; i < missed.size(); ++i) {
            // Times are compared as ISO text, so a mismatch prints readable times.
            EXPECT_EQ(missed[i].appointmentTime.toIso().toStdString(), expected[i].appointmentTime.toIso().toStdString());
            EXPECT_EQ(missed[i].text, expected[i].text);
        }
    }
}

// A daily 9:00 repeat from the 20th, with the last run at 8:00 that day and now at 23:00 on the
// 27th, yields eight occurrences (20th through 27th). The body names the first five and folds the
// other three into "and 3 more".
TEST_F(MissedRemindersTest, SummaryNamesTheFirstFiveAndCountsTheRest) {
    store({10, 20, 9, 0, "Vitamins", 1});
    const QList<MissedReminder> eight = collect(at(10, 20, 8, 0), at(10, 27, 23, 0));
    ASSERT_EQ(eight.size(), 8);
    const NotificationRequest summary = missedRemindersNotification(eight);
    EXPECT_EQ(summary.title, "8 reminders while Dayvane was closed");
    EXPECT_EQ(summary.body,
              "Tue, Oct 20, 9:00 AM: Vitamins\nWed, Oct 21, 9:00 AM: Vitamins\nThu, Oct 22, 9:00 AM: Vitamins\n"
              "Fri, Oct 23, 9:00 AM: Vitamins\nSat, Oct 24, 9:00 AM: Vitamins\nand 3 more");
    EXPECT_EQ(summary.actions, QStringList({"default", "Open Dayvane"}));
    EXPECT_EQ(firstMissedDay(eight), QDate(2026, 10, 20));

    // With exactly five there is no "more" line, and five lines are joined by four line breaks.
    const QList<MissedReminder> five = eight.mid(0, 5);
    EXPECT_FALSE(missedRemindersBody(five).contains("more"));
    EXPECT_EQ(missedRemindersBody(five).count('\n'), 4);
    EXPECT_EQ(missedRemindersNotification(eight.mid(0, 1)).title, "1 reminder while Dayvane was closed");
}

// Collection runs before the scheduling pass. Haircut's reminder at 7:00 has passed but its 9:00
// appointment is still ahead, so only the pass shows it, late. The previous day's Dentist appears
// only in the summary.
TEST_F(MissedRemindersTest, ReminderShownLateByTheStartUpPassIsNotInTheSummary) {
    test::FakeNotificationService service;
    test::PendingAlarmsCleanup cleanup;
    test::awaitTask(AlarmHelper::initNotifications());
    store({10, 26, 9, 0, "Dentist"});                // passed while closed: summary
    store({10, 27, 9, 0, "Haircut", 0, 120});        // reminder passed, appointment ahead: late
    const LocalDateTime now = at(10, 27, 8, 0);
    const QList<MissedReminder> missed = collect(at(10, 25, 20, 0), now);
    {
        test::StdoutCapture quiet;
        test::awaitTask(AlarmHelper::instance().scheduleUpcomingAlarms());
        // `qWaitFor` runs the event loop for up to 5000 ms until the fake service records a shown
        // notification.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service.shown.isEmpty(); }, 5000));
    }
    ASSERT_EQ(missed.size(), 1);
    EXPECT_EQ(missed[0].text, "Dentist");
    ASSERT_EQ(service.shown.size(), 1);
    EXPECT_EQ(service.shown[0].body, "Haircut");
}

TEST(LastRunRecordTest, KeepsOneTimeAndTellsAFirstStartFromADamagedFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("last-run");
    LastRunRecord record(path);
    EXPECT_EQ(record.read(), std::nullopt) << "no file: the very first start";

    const LocalDateTime time = LocalDateTime::local(2026, 10, 25, 2, 30);  // a time the clocks pass twice
    ASSERT_TRUE(record.write(time));
    ASSERT_TRUE(record.read());
    // Comparing microseconds since the epoch checks the instant, not the wall time: for a wall
    // time that happens twice, the record must keep which of the two it was.
    EXPECT_EQ(record.read()->microsecondsSinceEpoch(), time.microsecondsSinceEpoch());
    // Only the record file remains after a write, with no extra file left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"last-run"})) << "nothing left aside";

    {
        QFile damaged(path);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("\x01garbage");
    }
    test::StdoutCapture capture;
    // A damaged file reads as nullopt, just like a first start, but unlike a first start it also
    // logs "is not a time". The next write replaces it.
    EXPECT_EQ(record.read(), std::nullopt);
    EXPECT_TRUE(capture.lines().join('\n').contains("is not a time")) << capture.lines().join('\n').toStdString();
    ASSERT_TRUE(record.write(time));
    EXPECT_TRUE(record.read());
}

}  // namespace

}  // namespace dayvane
