// What follows a sync in the running program: the reminders of what arrived are armed and those
// of what the server deleted cancelled, and each conflict copy is told in a desktop notification.
#include "sync_wiring.h"

#include "alarm_helper.h"
#include "await.h"
#include "clock.h"
#include "database_helper.h"
#include "dayvane_app.h"
#include "fake_notification_service.h"
#include "fresh_store.h"
#include "store_test_util.h"

#include <gtest/gtest.h>

namespace dayvane {

namespace {

// conflictNoticeTexts gives one line per conflict copy, quoting its title, for up to three copies.
// Any further copies are counted in one last line, so five copies give three lines followed by and
// 2 more.
TEST(SyncWiring, ConflictNoticesOnePerCopyAtMostThreeThenHowManyMore) {
    struct Case {
        const char* name;
        QStringList copies;
        QStringList expected;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {"Dentist"}, {"Changed on both sides: kept both versions of “Dentist”"}},
        {"three",
         {"A", "B", "C"},
         {"Changed on both sides: kept both versions of “A”", "Changed on both sides: kept both versions of “B”",
          "Changed on both sides: kept both versions of “C”"}},
        {"five",
         {"A", "B", "C", "D", "E"},
         {"Changed on both sides: kept both versions of “A”", "Changed on both sides: kept both versions of “B”",
          "Changed on both sides: kept both versions of “C”", "and 2 more"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(conflictNoticeTexts(c.copies), c.expected);
    }
}

TEST(SyncWiring, ArrivedAreArmedRemovedAreCancelledConflictsAreTold) {
    FakeClock clock(LocalDateTime::local(2026, 5, 2, 9, 0));
    ScopedClock scopedClock(&clock);
    test::FreshStore store;
    test::FakeNotificationService notifications;
    ASSERT_TRUE(test::awaitTask(notifications.setup(QStringLiteral("Dayvane"), QStringLiteral("requireCreate"))));
    DatabaseHelper& db = DatabaseHelper::instance();
    const qint64 arrived = test::awaitTask(db.insertAppointment(test::appointmentAt(LocalDateTime::local(2026, 5, 2), 15, 30, "Arrived")));
    // Changed on the server to three days ahead: beyond the reminders' 48 hours, its timer goes.
    Appointment later = test::appointmentAt(LocalDateTime::local(2026, 5, 2), 10, 0, "Later");
    later.id = test::awaitTask(db.insertAppointment(later));
    test::awaitTask(AlarmHelper::instance().setAlarm(later));
    later.datum = LocalDateTime::local(2026, 5, 5);
    test::awaitTask(db.updateAppointment(later));
    Appointment gone = test::appointmentAt(LocalDateTime::local(2026, 5, 2), 16, 0, "Gone");
    gone.id = test::awaitTask(db.insertAppointment(gone));
    test::awaitTask(AlarmHelper::instance().setAlarm(gone));
    ASSERT_TRUE(AlarmHelper::instance().pendingAlarm(*gone.id));
    ASSERT_FALSE(AlarmHelper::instance().pendingAlarm(arrived));

    SyncReport report;
    report.arrived = {arrived, *later.id};
    report.removed = {*gone.id};
    report.conflictCopies = {"Dentist (conflict copy)"};
    // applySyncReport arms the arrived ids from what the database now holds and cancels the
    // removed ids. Later's new date falls beyond the 48-hour window, so its alarm goes. The one
    // conflict copy becomes one notification.
    test::awaitTask(applySyncReport(report, nullptr));

    const std::optional<AlarmHelper::PendingAlarm> armed = AlarmHelper::instance().pendingAlarm(arrived);
    ASSERT_TRUE(armed);
    // The fire time is the appointment's own 15:30 start on the same day.
    EXPECT_EQ(armed->fireTime, LocalDateTime::local(2026, 5, 2, 15, 30));
    EXPECT_FALSE(AlarmHelper::instance().pendingAlarm(*gone.id));
    EXPECT_FALSE(AlarmHelper::instance().pendingAlarm(*later.id));
    ASSERT_EQ(notifications.shown.size(), 1);
    EXPECT_EQ(notifications.shown[0].title, "Changed on both sides: kept both versions of “Dentist (conflict copy)”");
    // Cancels the alarm this test created, so that it does not carry over into later tests.
    test::awaitTask(AlarmHelper::instance().cancelAlarm(arrived));
}

}  // namespace

}  // namespace dayvane
