// The start-up catch-up stores one pass in one transaction: a single commit however many
// appointments it marks or moves, the same lines and rows as the store calls one at a time, and a
// pass that fails half-way leaves the file as it was, so that the next start does it again.
#include "alarm_helper.h"

#include "await.h"
#include "capture_stdout.h"
#include "clock.h"
#include "database_helper.h"
#include "fake_notification_service.h"
#include "fresh_store.h"
#include "log_sink.h"
#include "pending_alarms_cleanup.h"
#include "store_test_util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <functional>
#include <string>
#include <stdexcept>

namespace dayvane {

namespace {

const QString kTag = QStringLiteral("quenmoor.dayvane.alarmhelper");
const LocalDateTime kNow = LocalDateTime::local(2026, 5, 20, 12, 0);

DatabaseHelper& store() { return DatabaseHelper::instance(); }

// A mix of what a user finds after some weeks away: one-offs (done and not), repeating ones of
// several codes, from a month back to earlier today.
void storeHolidayMix() {
    struct Entry {
        int month, day, hour;
        const char* text;
        qint64 repeats;
        qint64 done;
    };
    const Entry entries[] = {
        {4, 19, 9, "31 days ago", 0, 0},       {4, 21, 8, "first day of the window", 0, 0},
        {4, 22, 9, "daily", 1, 0},             {4, 24, 7, "weekdays", 2, 0},
        {4, 25, 10, "already done", 0, 1},     {4, 28, 11, "weekly", 3, 1},
        {5, 1, 12, "monthly", 5, 0},           {5, 2, 13, "every other week", 4, 0},
        {5, 5, 8, "nth weekday", 6, 0},        {5, 8, 9, "one-off", 0, 0},
        {5, 10, 14, "yearly", 7, 0},           {5, 12, 15, "last day", 8, 0},
        {5, 14, 10, "dentist", 0, 0},          {5, 17, 16, "last of the window", 0, 0},
        {5, 18, 9, "two days ago", 1, 0},
        {5, 20, 8, "earlier today", 0, 0},     {5, 21, 9, "tomorrow", 1, 0},
    };
    for (const Entry& e : entries) {
        Appointment a = test::appointmentAt(LocalDateTime::local(2026, e.month, e.day), e.hour, 0,
                                            QString::fromLatin1(e.text), e.repeats);
        a.done = e.done;
        test::awaitTask(store().insertAppointment(a));
    }
}

// The catch-up as the store calls it one appointment at a time, each its own transaction: the
// reference that the batched pass must match line for line and row for row.
QCoro::Task<void> catchUpOneByOne(LocalDateTime now) {
    QList<Appointment> window = co_await store().getPastAppointments(now, 30);
    for (Appointment& a : window) {
        if (a.appointmentTime() >= now) continue;
        const QString id = QString::number(*a.id);
        if (a.repeats <= 0) {
            writeLine((kTag + ": NOT Auto-rescheduling appointment " + id).toStdString());
            if (a.done == 0) {
                a.done = 1;
                co_await store().updateAppointment(a);
            }
        } else {
            writeLine((kTag + ": Auto-rescheduling past repeating appointment " + id).toStdString());
            co_await store().tryReschedule(a, now);
        }
    }
}

// Lines and rows as one text each, so that a failure shows where they differ.
struct Outcome {
    std::string lines;
    std::string rows;
};

std::string rowsText(const QList<Row>& rows) {
    QStringList texts;
    for (const Row& row : rows) texts << row.toText();
    return texts.join(QLatin1Char('\n')).toStdString();
}

Outcome run(const std::function<void()>& pass) {
    Outcome outcome;
    {
        test::StdoutCapture capture;
        pass();
        outcome.lines = capture.lines().join(QLatin1Char('\n')).toStdString();
    }
    outcome.rows = rowsText(test::allAppointmentRows());
    return outcome;
}

// Counts the commits of the store's connection (each statement outside a transaction is one).
class CommitCounter {
public:
    CommitCounter() {
        test::awaitFuture(test::storeDatabase()->withConnection([this](SQLite::Database& db) {
            sqlite3_commit_hook(db.getHandle(), &CommitCounter::onCommit, this);
        }));
    }
    ~CommitCounter() {
        test::awaitFuture(test::storeDatabase()->withConnection(
            [](SQLite::Database& db) { sqlite3_commit_hook(db.getHandle(), nullptr, nullptr); }));
    }
    int count() const { return commits_.load(); }

private:
    static int onCommit(void* self) {
        ++static_cast<CommitCounter*>(self)->commits_;
        return 0;  // go on with the commit
    }
    std::atomic<int> commits_{0};
};

class CatchUpTest : public ::testing::Test {
protected:
    CatchUpTest() : clock_(kNow), scoped_(&clock_) {}

    // A copy of the store's file as it is now, to start another store from.
    QByteArray snapshot() {
        store().close();
        QFile file(fresh_.databasePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    FakeClock clock_;
    ScopedClock scoped_;
    test::FreshStore fresh_;
    test::FakeNotificationService service_;
    test::PendingAlarmsCleanup cleanup_;
};

// A second store below its own working directory, starting from `content`.
class CopiedStore {
public:
    explicit CopiedStore(const QByteArray& content) {
        QDir().mkpath(QFileInfo(fresh_.databasePath()).absolutePath());
        QFile file(fresh_.databasePath());
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            throw std::runtime_error("cannot copy the database");
    }

private:
    test::FreshStore fresh_;
};

TEST_F(CatchUpTest, PassWritesTheLinesAndRowsOfTheCallsOneByOneInOneCommit) {
    {
        test::StdoutCapture quiet;
        storeHolidayMix();
    }
    const QByteArray before = snapshot();

    int commits = -1;
    const Outcome batched = run([&] {
        CommitCounter counter;
        test::awaitTask(AlarmHelper::instance().processPastRepeats());
        commits = counter.count();
    });
    Outcome reference;
    {
        CopiedStore copy(before);
        reference = run([] { test::awaitTask(catchUpOneByOne(kNow)); });
    }

    EXPECT_EQ(commits, 1);
    EXPECT_EQ(batched.lines, reference.lines);
    EXPECT_EQ(batched.rows, reference.rows);
    // The mix really exercises the pass: nine moves, six one-offs marked done.
    const QStringList lines = QString::fromStdString(batched.lines).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.filter(": Auto-rescheduling past repeating appointment ").size(), 9);
    EXPECT_EQ(lines.filter("updateAppointment - result: 1 rows affected").size(), 6);
}

TEST_F(CatchUpTest, PassWithNothingToStoreOpensNoTransaction) {
    Appointment done = test::appointmentAt(LocalDateTime::local(2026, 5, 1), 9, 0, QStringLiteral("done"));
    done.done = 1;
    QStringList lines;
    int commits = -1;
    {
        test::StdoutCapture capture;
        done.id = test::awaitTask(store().insertAppointment(done));
        CommitCounter counter;
        capture.lines();
        test::awaitTask(AlarmHelper::instance().processPastRepeats());
        commits = counter.count();
        lines = capture.lines();
    }
    EXPECT_EQ(commits, 0);
    EXPECT_EQ(lines.last(), kTag + ": NOT Auto-rescheduling appointment " + QString::number(*done.id));
}

TEST_F(CatchUpTest, FailureMidPassLeavesTheFileAsBeforeAndTheNextStartDoesThePass) {
    {
        test::StdoutCapture quiet;
        storeHolidayMix();
    }
    const QByteArray before = snapshot();
    Outcome uninterrupted;
    {
        CopiedStore copy(before);
        uninterrupted = run([] { test::awaitTask(AlarmHelper::instance().scheduleUpcomingAlarms()); });
        for (qint64 id : AlarmHelper::instance().pendingIds()) {
            test::StdoutCapture quiet;
            test::awaitTask(AlarmHelper::instance().cancelAlarm(id));
        }
    }
    const std::string rowsBefore = rowsText(test::allAppointmentRows());

    // The third move fails after its old row was deleted; a mark and two moves were already
    // written in the transaction by then.
    int reschedules = 0;
    store().setRescheduleFaultForTesting([&] {
        if (++reschedules == 3) throw std::runtime_error("disk full");
    });
    QStringList failedLines;
    {
        test::StdoutCapture capture;
        EXPECT_THROW(test::awaitTask(AlarmHelper::instance().scheduleUpcomingAlarms()), std::runtime_error);
        failedLines = capture.lines();
    }
    EXPECT_EQ(rowsText(test::allAppointmentRows()), rowsBefore);
    EXPECT_TRUE(AlarmHelper::instance().pendingIds().isEmpty());
    ASSERT_FALSE(failedLines.isEmpty());
    EXPECT_TRUE(failedLines.last().startsWith("[DEBUG DB] insertAppointment - datum value being saved: "))
        << failedLines.last().toStdString();
    EXPECT_TRUE(failedLines.filter(": Found and scheduled ").isEmpty());  // the pass ended there

    // The next start, as if the process had been restarted on the same file.
    store().setRescheduleFaultForTesting({});
    const Outcome rerun = run([] { test::awaitTask(AlarmHelper::instance().scheduleUpcomingAlarms()); });
    EXPECT_EQ(rerun.rows, uninterrupted.rows);
    EXPECT_EQ(rerun.lines, uninterrupted.lines);
}

TEST_F(CatchUpTest, RowSavedWhileThePassRunsKeepsTheEditAndIsNotMovedUnderIt) {
    Appointment daily = test::appointmentAt(LocalDateTime::local(2026, 5, 18), 9, 0, QStringLiteral("daily"), 1);
    Appointment oneOff = test::appointmentAt(LocalDateTime::local(2026, 5, 19), 9, 0, QStringLiteral("one-off"));
    QStringList lines;
    {
        test::StdoutCapture capture;
        daily.id = test::awaitTask(store().insertAppointment(daily));
        oneOff.id = test::awaitTask(store().insertAppointment(oneOff));
        capture.lines();
        // The pass has read its rows and worked out its writes when the editor's saves reach the
        // store, before the pass's writes do.
        const QList<Appointment> read = test::awaitTask(store().getPastAppointments(kNow, 30));
        ASSERT_EQ(read.size(), 2);
        WriteBatch batch;
        batch.tryReschedule(read[0], kNow);
        Appointment markedDone = read[1];
        markedDone.done = 1;
        batch.updateAppointment(markedDone, read[1]);
        Appointment editedDaily = daily;
        editedDaily.text = QStringLiteral("daily, edited");
        Appointment editedOneOff = oneOff;
        editedOneOff.text = QStringLiteral("one-off, edited");
        EXPECT_EQ(test::awaitTask(store().updateAppointment(editedDaily)), 1);
        EXPECT_EQ(test::awaitTask(store().updateAppointment(editedOneOff)), 1);
        test::awaitTask(store().apply(std::move(batch)));
        lines = capture.lines();
    }
    const QList<Row> rows = test::allAppointmentRows();
    ASSERT_EQ(rows.size(), 2);
    const Appointment a = Appointment::fromMap(rows[0]);
    const Appointment b = Appointment::fromMap(rows[1]);
    EXPECT_EQ(a.id, daily.id);
    EXPECT_EQ(a.text, QStringLiteral("daily, edited"));
    EXPECT_EQ(a.datum, daily.datum);
    EXPECT_EQ(b.text, QStringLiteral("one-off, edited"));
    EXPECT_EQ(b.done, 0);
    EXPECT_EQ(lines.filter(QStringLiteral("was changed or deleted meanwhile and is left as it is")).size(), 2)
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(store().movedId(*daily.id));
}

TEST_F(CatchUpTest, ProcessKilledMidPassLosesNothingAndStoresNothingTwice) {
    {
        test::StdoutCapture quiet;
        storeHolidayMix();
    }
    const QByteArray before = snapshot();
    Outcome uninterrupted;
    {
        CopiedStore copy(before);
        uninterrupted = run([] { test::awaitTask(AlarmHelper::instance().processPastRepeats()); });
    }
    const std::string rowsBefore = rowsText(test::allAppointmentRows());

    // Another process runs the pass on this file and dies while storing its third move.
    QProcess child;
    child.setProgram(QStringLiteral(CATCH_UP_KILL_CHILD));
    child.setArguments({fresh_.workingDirectory(), kNow.toIso(), QStringLiteral("3")});
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start();
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(QFile::exists(fresh_.databasePath() + "-journal"));  // it died inside the transaction

    // The next reader rolls the dead process's transaction back: the file is as before the pass,
    // and the pass done again gives what an uninterrupted one gives.
    EXPECT_EQ(rowsText(test::allAppointmentRows()), rowsBefore);
    const Outcome rerun = run([] { test::awaitTask(AlarmHelper::instance().processPastRepeats()); });
    EXPECT_EQ(rerun.rows, uninterrupted.rows);
    EXPECT_EQ(rerun.lines, uninterrupted.lines);
}

}  // namespace

}  // namespace dayvane
