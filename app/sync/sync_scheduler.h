// Decides when the sync runs: once after start() (which the app calls after its first frame, never
// before), every 15 minutes after the last sync, 2 seconds after a local change (each further
// change within the 2 seconds starts the wait again), after a wake from sleep, and on syncNow().
// Never two at once: a request while a sync runs makes exactly one more sync right after it.
// Without an account (setHasAccount(false), or a sync that reports NoAccount) nothing runs and the
// state is empty.
//
// The sync itself is the injected SyncFunction (the app loads the account and the password and
// calls SyncRunner::run); its SyncError becomes the state's sentence, any other error "Sync
// failed". The state in words: "Syncing…", "Last synced 10:42 AM" (the time of the app's clock,
// written as every time in the app is), or the error's sentence.
//
// Timers: single-shot timers from the injected factory (QTimer by default, on the event loop's
// monotonic clock); tests fire them by hand.
// Owner: the app (one per process, installed as instance() for the settings dialog); tests make
// their own. Thread: the UI thread.
#pragma once

#include "calendar_sync.h"
#include "local_date_time.h"
#include "scoped_slot.h"
#include "sync_account.h"

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace dayvane {

// One single-shot timer. start() restarts a running one.
class SchedulerTimer {
public:
    virtual ~SchedulerTimer() = default;
    virtual void start(std::chrono::milliseconds delay) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    std::function<void()> fired;
};

class SyncScheduler : public QObject {
    Q_OBJECT
public:
    using SyncFunction = std::function<QCoro::Task<SyncReport>()>;
    using TimerFactory = std::function<std::unique_ptr<SchedulerTimer>()>;
    static constexpr std::chrono::milliseconds kPeriod = std::chrono::minutes(15);
    static constexpr std::chrono::milliseconds kLocalChangeDelay = std::chrono::seconds(2);

    // `timers` defaults to QTimer-based ones.
    explicit SyncScheduler(SyncFunction sync, TimerFactory timers = {}, QObject* parent = nullptr);
    ~SyncScheduler() override;

    // Whether an account is set up. Turning it on after start() syncs at once; turning it off
    // stops the cadence and empties the state (a sync still running finishes unseen).
    void setHasAccount(bool hasAccount);
    bool hasAccount() const { return _hasAccount; }
    // The state to show until the first sync of this run ends: the stored outcome of the last one.
    void showStoredStatus(const SyncStatus& status);

    // After the first frame: one sync now, then the cadence. Requests before it are ignored.
    void start();
    void localChange();
    void wake();
    void syncNow();

    bool isStarted() const { return _started; }
    bool isRunning() const { return _running; }
    int completedSyncs() const { return _completed; }
    const QString& stateText() const { return _stateText; }

    // "Last synced 10:42 AM" for a sync that ended at `when` (any zone; shown in local time).
    static QString lastSyncedText(const LocalDateTime& when);

    // The app's scheduler, for the settings dialog; nullptr until installed. Not owned.
    static SyncScheduler* instance();
    static SyncScheduler* install(SyncScheduler* scheduler);

signals:
    void stateChanged(const QString& text);
    // After each sync that succeeded, with what it did.
    void synced(const SyncReport& report);

private:
    void request();
    QCoro::Task<void> runOnce();
    void setState(const QString& text);

    SyncFunction _sync;
    std::unique_ptr<SchedulerTimer> _cadence;
    std::unique_ptr<SchedulerTimer> _debounce;
    bool _hasAccount = false;
    bool _started = false;
    bool _running = false;
    bool _again = false;
    int _completed = 0;
    QString _stateText;
};

using ScopedSyncScheduler = ScopedSlot<SyncScheduler*, &SyncScheduler::install>;

}  // namespace dayvane
