/*
 * Decides when the injected sync runs, using a cadence timer, a debounce timer and a running flag.
 * Every trigger ends in request(): start(), wake(), syncNow(), turning an account on and both
 * timers' expiry, with localChange() reaching it through the debounce. request() drops calls
 * before start() or without an account, folds calls made during a run into one follow-up flag, and
 * otherwise launches runOnce() detached. runOnce() awaits the sync, turns its outcome into the
 * state text, restarts the cadence and replays one pending request.
 */
#include "sync_scheduler.h"

#include "clock.h"
#include "date_text.h"
#include "uncaught_errors.h"

#include <QPointer>
#include <QTimer>

namespace dayvane {

namespace {

SyncScheduler* g_instance = nullptr;

class QtSchedulerTimer final : public SchedulerTimer {
public:
    QtSchedulerTimer() {
        _timer.setSingleShot(true);
        // The QTimer is a member, so the connection ends with this object before `this` could
        // dangle; an unset callback is skipped.
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            if (fired) fired();
        });
    }
    void start(std::chrono::milliseconds delay) override { _timer.start(delay); }
    void stop() override { _timer.stop(); }
    bool isActive() const override { return _timer.isActive(); }

private:
    QTimer _timer;
};

}  // namespace

SyncScheduler::SyncScheduler(SyncFunction sync, TimerFactory timers, QObject* parent)
    : QObject(parent), _sync(std::move(sync)) {
    // An empty factory means QTimer-backed timers.
    if (!timers) timers = [] { return std::make_unique<QtSchedulerTimer>(); };
    _cadence = timers();
    _debounce = timers();
    // Both expiries go through request(), so a cadence tick or a settled local change obeys the
    // same start, account and one-at-a-time rules as syncNow().
    _cadence->fired = [this] { request(); };
    _debounce->fired = [this] { request(); };
}

// Only clears the slot when it still points here, so destroying a replaced scheduler leaves the
// newer one installed.
SyncScheduler::~SyncScheduler() {
    if (g_instance == this) g_instance = nullptr;
}

SyncScheduler* SyncScheduler::instance() { return g_instance; }

SyncScheduler* SyncScheduler::install(SyncScheduler* scheduler) {
    SyncScheduler* previous = g_instance;
    g_instance = scheduler;
    return previous;
}

void SyncScheduler::setHasAccount(bool hasAccount) {
    // An unchanged value is a no-op, so repeated calls never start extra syncs.
    if (hasAccount == _hasAccount) return;
    _hasAccount = hasAccount;
    if (hasAccount) {
        request();
        return;
    }
    // A running sync is not cancelled; runOnce() sees the flag off afterwards and returns without
    // touching the state.
    _cadence->stop();
    _debounce->stop();
    _again = false;
    setState({});
}

void SyncScheduler::showStoredStatus(const SyncStatus& status) {
    // The live state wins once a sync runs or any has ended in this run; with neither an error nor
    // a success stored, the state is left as it is.
    if (_running || _completed > 0 || !_hasAccount) return;
    if (!status.lastError.isEmpty()) {
        setState(status.lastError);
    } else if (status.lastSuccess) {
        // Milliseconds times 1000 gives the microseconds LocalDateTime expects: 1500 ms becomes
        // 1,500,000 µs.
        setState(lastSyncedText(LocalDateTime::fromMicrosecondsSinceEpoch(status.lastSuccess->toMSecsSinceEpoch() * 1000)));
    }
}

void SyncScheduler::start() {
    if (_started) return;
    _started = true;
    request();
}

void SyncScheduler::localChange() {
    if (!_started || !_hasAccount) return;
    // start() restarts a running timer, so each change within the 2 seconds pushes the sync back.
    _debounce->start(kLocalChangeDelay);
}

void SyncScheduler::wake() { request(); }

void SyncScheduler::syncNow() { request(); }

void SyncScheduler::request() {
    if (!_started || !_hasAccount) return;
    // The sync about to run or queued covers any pending local change.
    _debounce->stop();
    if (_running) {
        // Any number of requests during a run collapse into this one flag, giving exactly one more
        // sync.
        _again = true;
        return;
    }
    runDetached(runOnce());
}

QCoro::Task<void> SyncScheduler::runOnce() {
    // The scheduler may be destroyed while the sync is awaited or while `synced` slots run; `self`
    // is checked after each.
    QPointer<SyncScheduler> self(this);
    _running = true;
    // No tick may land during the run; the full period is counted again from its end.
    _cadence->stop();
    setState(QStringLiteral("Syncing…"));
    // The frame keeps its own copy, so the function outlives a scheduler destroyed mid-await.
    const SyncFunction sync = _sync;
    std::optional<SyncReport> report;
    QString failure;
    bool noAccount = false;
    try {
        report = co_await sync();
    } catch (const SyncError& error) {
        noAccount = error.kind() == SyncError::Kind::NoAccount;
        failure = error.userText();
    } catch (const std::exception&) {
        reportUncaughtError(std::current_exception());
        failure = QStringLiteral("Sync failed");
    }
    if (!self) co_return;
    _running = false;
    // Failures count too, which ends showStoredStatus() for this run.
    ++_completed;
    if (noAccount) {
        _hasAccount = true;  // so that the switch below stops everything and clears the state
        setHasAccount(false);
        co_return;
    }
    if (!_hasAccount) co_return;  // removed while it ran
    // A report means success, stamped with Clock::now(); otherwise the error's sentence is shown.
    setState(report ? lastSyncedText(Clock::now()) : failure);
    _cadence->start(kPeriod);
    if (report) emit synced(*report);
    if (!self) co_return;
    if (_again) {
        _again = false;
        request();
    }
}

// stateChanged fires only when the text actually changes.
void SyncScheduler::setState(const QString& text) {
    if (text == _stateText) return;
    _stateText = text;
    emit stateChanged(_stateText);
}

// Only the time of day is shown, never the date.
QString SyncScheduler::lastSyncedText(const LocalDateTime& when) {
    const LocalDateTime local = when.toLocal();
    return QStringLiteral("Last synced ") + formatTime(TimeOfDay{local.hour(), local.minute()});
}

}  // namespace dayvane
