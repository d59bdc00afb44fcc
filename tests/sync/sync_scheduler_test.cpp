// When the sync runs: only after start(), once then, every 15 minutes, 2 s after the last of a
// burst of local changes, after a wake and on request; never two at once; the state in words.
#include "clock.h"
#include "sync_scheduler.h"

#include <QFuture>
#include <QPromise>
#include <QTest>
#include <gtest/gtest.h>
#include <qcoro/qcorofuture.h>

#include <deque>
#include <memory>
#include <optional>

namespace dayvane {

namespace {

using namespace std::chrono_literals;

// A timer that fires only when the test says so.
class ManualTimer final : public SchedulerTimer {
public:
    // Keeps the requested delay and counts every start, so tests can see both the interval and
    // each restart of a wait.
    void start(std::chrono::milliseconds delay) override {
        _active = true;
        this->delay = delay;
        ++starts;
    }
    void stop() override { _active = false; }
    bool isActive() const override { return _active; }
    // Simulates a timeout: only a running timer may fire; it goes inactive first and then calls
    // fired(), as a single-shot timer would.
    void fire() {
        ASSERT_TRUE(_active) << "fired a timer that is not running";
        _active = false;
        fired();
    }
    std::chrono::milliseconds delay{};
    int starts = 0;

private:
    bool _active = false;
};

// The sync: counts calls and overlap; holds each run until released when asked to; fails with
// `error` when one is set.
struct FakeSync {
    int calls = 0;
    // running rises on entry and falls on exit; mostAtOnce keeps its peak, so a value above 1
    // would mean overlapping syncs.
    int running = 0;
    int mostAtOnce = 0;
    bool hold = false;
    std::optional<SyncError> error;
    bool throwPlain = false;
    // One promise per held run, released oldest first by releaseRun.
    std::deque<std::shared_ptr<QPromise<void>>> held;

    SyncScheduler::SyncFunction function() {
        // With hold set, each run waits on its own promise until the test finishes it; the error
        // is thrown only after running is decremented, so failed runs do not count as still
        // running.
        return [this]() -> QCoro::Task<SyncReport> {
            ++calls;
            mostAtOnce = std::max(mostAtOnce, ++running);
            if (hold) {
                auto gate = std::make_shared<QPromise<void>>();
                gate->start();
                held.push_back(gate);
                co_await gate->future();
            }
            --running;
            if (error) throw *error;
            if (throwPlain) throw std::runtime_error("disk on fire");
            SyncReport report;
            // sent is set to the call number, so each report differs from the one before.
            report.sent = calls;
            co_return report;
        };
    }
};

class SyncSchedulerTest : public ::testing::Test {
public:
    // Every test starts with an account; stateChanged texts are collected in order into states_.
    SyncSchedulerTest() {
        scheduler_.setHasAccount(true);
        QObject::connect(&scheduler_, &SyncScheduler::stateChanged, [this](const QString& text) { states_ << text; });
    }

    // Lets the held run finish and waits until the scheduler has seen it end.
    void releaseRun() {
        ASSERT_FALSE(sync_.held.empty());
        auto gate = sync_.held.front();
        sync_.held.pop_front();
        // The held coroutine resumes through the event loop after finish(), so the test polls
        // until completedSyncs rises, for up to 5 s.
        const int completed = scheduler_.completedSyncs();
        gate->finish();
        ASSERT_TRUE(QTest::qWaitFor([&] { return scheduler_.completedSyncs() > completed; }, 5000));
    }

    FakeClock clock_{LocalDateTime::local(2026, 5, 2, 10, 42)};
    ScopedClock scopedClock_{&clock_};
    FakeSync sync_;
    ManualTimer* cadence_ = nullptr;
    ManualTimer* debounce_ = nullptr;
    // The first timer the scheduler asks for is taken as cadence_, the next as debounce_.
    SyncScheduler scheduler_{sync_.function(), [this]() -> std::unique_ptr<SchedulerTimer> {
                                 auto timer = std::make_unique<ManualTimer>();
                                 (cadence_ ? debounce_ : cadence_) = timer.get();
                                 return timer;
                             }};
    QStringList states_;
};

TEST_F(SyncSchedulerTest, NothingRunsBeforeStartThenOneSyncAndTheCadence) {
    scheduler_.localChange();
    scheduler_.wake();
    scheduler_.syncNow();
    EXPECT_FALSE(debounce_->isActive());
    EXPECT_EQ(sync_.calls, 0);
    EXPECT_FALSE(cadence_->isActive());

    // start() syncs at once and then arms the 15-minute cadence; the requests before it were
    // dropped, not queued.
    scheduler_.start();
    EXPECT_EQ(sync_.calls, 1);
    ASSERT_TRUE(cadence_->isActive());
    EXPECT_EQ(cadence_->delay, 15min);
    cadence_->fire();
    EXPECT_EQ(sync_.calls, 2);
    // The cadence is armed again after each run it triggers.
    EXPECT_TRUE(cadence_->isActive());
}

TEST_F(SyncSchedulerTest, WithoutAnAccountNothingRuns) {
    scheduler_.setHasAccount(false);
    scheduler_.start();
    scheduler_.syncNow();
    scheduler_.wake();
    scheduler_.localChange();
    EXPECT_EQ(sync_.calls, 0);
    EXPECT_FALSE(cadence_->isActive());
    EXPECT_FALSE(debounce_->isActive());
    // With no account, the state text is empty.
    EXPECT_EQ(scheduler_.stateText(), "");

    // An account set up later syncs at once.
    scheduler_.setHasAccount(true);
    EXPECT_EQ(sync_.calls, 1);
}

TEST_F(SyncSchedulerTest, LocalChangesWaitTwoSecondsAfterTheLastOne) {
    scheduler_.start();
    ASSERT_EQ(sync_.calls, 1);
    scheduler_.localChange();
    ASSERT_TRUE(debounce_->isActive());
    EXPECT_EQ(debounce_->delay, 2s);
    scheduler_.localChange();
    scheduler_.localChange();
    // Each change restarts the 2 s wait, so only the last change in a burst leads to a sync.
    EXPECT_EQ(debounce_->starts, 3);  // each change starts the wait again
    EXPECT_EQ(sync_.calls, 1);
    debounce_->fire();
    EXPECT_EQ(sync_.calls, 2);

    // A sync for another reason takes the waiting change with it.
    scheduler_.localChange();
    // wake syncs at once and stops the pending debounce, because the change goes out with that
    // sync.
    scheduler_.wake();
    EXPECT_EQ(sync_.calls, 3);
    EXPECT_FALSE(debounce_->isActive());
}

TEST_F(SyncSchedulerTest, NeverTwoAtOnceAndRequestsDuringARunMakeOneMore) {
    sync_.hold = true;
    scheduler_.start();
    ASSERT_TRUE(scheduler_.isRunning());
    // The cadence is stopped for the length of a run and armed again only when the scheduler is
    // idle.
    EXPECT_FALSE(cadence_->isActive());  // no cadence while a sync runs
    scheduler_.syncNow();
    scheduler_.wake();
    scheduler_.localChange();
    // localChange still arms the debounce during a run, and firing it only adds to the pending
    // request.
    debounce_->fire();
    EXPECT_EQ(sync_.calls, 1);

    releaseRun();
    // Four requests during one run collapse into a single follow-up run.
    EXPECT_EQ(sync_.calls, 2);  // the requests made during the run: one more, right after it
    EXPECT_TRUE(scheduler_.isRunning());
    releaseRun();
    EXPECT_EQ(sync_.calls, 2);
    EXPECT_FALSE(scheduler_.isRunning());
    EXPECT_EQ(sync_.mostAtOnce, 1);
    EXPECT_TRUE(cadence_->isActive());
}

TEST_F(SyncSchedulerTest, StateInWords) {
    struct Case {
        const char* name;
        std::optional<SyncError> error;
        bool throwPlain;
        QString expected;
    };
    const Case cases[] = {
        {"success", std::nullopt, false, "Last synced 10:42 AM"},
        {"unreachable", SyncError(SyncError::Kind::Unreachable, "Could not reach the server"), false,
         "Could not reach the server"},
        {"refused", SyncError(SyncError::Kind::PasswordRefused, "The server refused the password"), false,
         "The server refused the password"},
        {"keyring", SyncError(SyncError::Kind::NoPassword, "The password is not in the keyring"), false,
         "The password is not in the keyring"},
        {"other", std::nullopt, true, "Sync failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sync_.error = c.error;
        sync_.throwPlain = c.throwPlain;
        states_.clear();
        // start() is used once; later cases use syncNow() on the already started scheduler.
        if (scheduler_.isStarted()) {
            scheduler_.syncNow();
        } else {
            scheduler_.start();
        }
        // Each sync emits exactly two states, "Syncing…" then its outcome; a SyncError shows its
        // own text, and any other exception shows "Sync failed".
        EXPECT_EQ(states_, QStringList({"Syncing…", c.expected}));
    }
    // An afternoon sync, written like every time in the app.
    sync_.error.reset();
    sync_.throwPlain = false;
    // 14:05 must read "2:05 PM": 12-hour time with no leading zero.
    clock_.set(LocalDateTime::local(2026, 5, 2, 14, 5));
    scheduler_.syncNow();
    EXPECT_EQ(scheduler_.stateText(), "Last synced 2:05 PM");
}

TEST_F(SyncSchedulerTest, NoAccountFromTheSyncStopsEverything) {
    // A NoAccount error from the sync itself clears hasAccount, stops the cadence, empties the
    // state and makes later requests do nothing.
    sync_.error = SyncError(SyncError::Kind::NoAccount, "No sync account is set up");
    scheduler_.start();
    EXPECT_EQ(sync_.calls, 1);
    EXPECT_FALSE(scheduler_.hasAccount());
    EXPECT_EQ(scheduler_.stateText(), "");
    EXPECT_FALSE(cadence_->isActive());
    scheduler_.syncNow();
    EXPECT_EQ(sync_.calls, 1);
}

TEST_F(SyncSchedulerTest, StoredStatusShowsUntilTheFirstSync) {
    sync_.hold = true;
    SyncStatus failed;
    failed.lastError = "The server refused the password";
    scheduler_.showStoredStatus(failed);
    EXPECT_EQ(scheduler_.stateText(), "The server refused the password");
    SyncStatus succeeded;
    // 07:30 UTC in May is 09:30 in Berlin at UTC+2; the check depends on the tests running in that
    // zone.
    succeeded.lastSuccess = QDateTime(QDate(2026, 5, 1), QTime(7, 30), Qt::UTC);  // 9:30 in Berlin
    scheduler_.showStoredStatus(succeeded);
    EXPECT_EQ(scheduler_.stateText(), "Last synced 9:30 AM");
    scheduler_.start();
    // Once a sync has completed in this session, a stored status no longer replaces the state; the
    // fake clock gives 10:42.
    releaseRun();
    scheduler_.showStoredStatus(failed);
    EXPECT_EQ(scheduler_.stateText(), "Last synced 10:42 AM");
}

TEST_F(SyncSchedulerTest, RemovingTheAccountStopsTheCadenceAndClearsTheState) {
    scheduler_.start();
    ASSERT_TRUE(cadence_->isActive());
    scheduler_.localChange();
    // Removing the account stops both timers, even with a local change still waiting.
    scheduler_.setHasAccount(false);
    EXPECT_FALSE(cadence_->isActive());
    EXPECT_FALSE(debounce_->isActive());
    EXPECT_EQ(scheduler_.stateText(), "");
}

}  // namespace

}  // namespace dayvane
