/*
 * Holds the process's single sync setup in one global. prepareSync builds and installs the runner,
 * scheduler and account service. startSyncAfterFirstFrame routes sync results and wake events to
 * the app and starts the scheduler once the window has painted. stopSync clears the global and
 * deletes the parts, so coroutines that outlive it check the global after awaiting.
 * applySyncReport turns each report into reminder changes, a home page rebuild and conflict
 * notifications.
 */
#include "sync_wiring.h"

#include "alarm_helper.h"
#include "calendar_home_page.h"
#include "clock.h"
#include "database_helper.h"
#include "dayvane_app.h"
#include "notification_service.h"
#include "password_store.h"
#include "reminder_refresher.h"
#include "store_hooks.h"
#include "sync_account.h"
#include "sync_account_service.h"
#include "sync_runner.h"
#include "uncaught_errors.h"

#include <QEvent>
#include <QTimer>

#include <memory>

namespace dayvane {

namespace {

// A window that is not shown paints nothing; its sync starts this long after the hand-over.
constexpr int kUnshownWindowStartMs = 5000;
constexpr int kMostConflictNotices = 3;
// 48 hours. An arrived appointment due before now plus this gets its alarm armed.
constexpr qint64 kHorizonSeconds = 48 * 3600;

// The process's sync parts, made by prepareSync and deleted by stopSync.
struct SyncParts {
    SyncRunner runner;
    std::unique_ptr<SyncScheduler> scheduler;
    std::unique_ptr<SyncAccountService> service;
    // Declared last, so these are destroyed before the service and scheduler they were given.
    std::unique_ptr<ScopedSyncScheduler> installedScheduler;
    std::unique_ptr<ScopedSyncAccountService> installedService;
};
SyncParts* g_parts = nullptr;

// One sync: the stored account, its password from the keyring, then the runner's thread.
QCoro::Task<SyncReport> syncOnce(SyncRunner& runner) {
    std::shared_ptr<AppDatabase> db = co_await DatabaseHelper::instance().database();
    const std::optional<SyncAccount> account = co_await sync_account::load(db);
    // Without a stored account, the sync fails with NoAccount instead of running.
    if (!account) throw SyncError(SyncError::Kind::NoAccount, QStringLiteral("No sync account is set up"));
    const QString password = co_await password_store::read(account->passwordKey());
    co_return co_await runner.run(db, *account, password);
}

class AppSyncAccountService final : public SyncAccountService {
public:
    AppSyncAccountService(SyncRunner& runner, SyncScheduler& scheduler) : _runner(runner), _scheduler(scheduler) {}

    QCoro::Task<std::optional<SyncAccount>> load() override {
        std::shared_ptr<AppDatabase> db = co_await DatabaseHelper::instance().database();
        co_return co_await sync_account::load(db);
    }

    QCoro::Task<QList<CalendarChoice>> discover(QUrl address, QString user, QString password) override {
        co_return co_await _runner.discover(address, user, password);
    }

    QCoro::Task<void> save(SyncAccount account, QString password) override {
        std::shared_ptr<AppDatabase> db = co_await DatabaseHelper::instance().database();
        // The previous account is read first, so its password can be dropped if the key changed.
        const std::optional<SyncAccount> previous = co_await sync_account::load(db);
        // The password first: when the keyring refuses, nothing is stored.
        co_await password_store::write(account.passwordKey(), password);
        co_await sync_account::save(db, account);
        if (previous && previous->passwordKey() != account.passwordKey()) {
            // Removing the old password is best effort. A failure is reported, and the save still
            // completes.
            try {
                co_await password_store::remove(previous->passwordKey());
            } catch (...) {
                reportUncaughtError(std::current_exception());
            }
        }
        // A new account syncs at once through setHasAccount; a changed one through syncNow.
        if (_scheduler.hasAccount()) {
            _scheduler.syncNow();
        } else {
            _scheduler.setHasAccount(true);
        }
    }

    QCoro::Task<void> remove() override {
        std::shared_ptr<AppDatabase> db = co_await DatabaseHelper::instance().database();
        const std::optional<SyncAccount> previous = co_await sync_account::load(db);
        co_await sync_account::remove(db);
        _scheduler.setHasAccount(false);
        // The scheduler is told there is no account before the password removal. A failure of that
        // removal propagates to the caller.
        if (previous) co_await password_store::remove(previous->passwordKey());
    }

private:
    SyncRunner& _runner;
    SyncScheduler& _scheduler;
};

// Runs `then` once `widget` has painted (from the event loop, after that paint), or after
// kUnshownWindowStartMs when it has not painted by then.
class FirstFrameWatch final : public QObject {
public:
    // Parented to the widget, so it dies with it, and the single-shot timers using it as context
    // are dropped.
    FirstFrameWatch(QWidget* widget, std::function<void()> then) : QObject(widget), _then(std::move(then)) {
        widget->installEventFilter(this);
        QTimer::singleShot(kUnshownWindowStartMs, this, [this] { fire(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Posted with zero delay, so `then` runs after the paint finishes, not inside it. Several
        // paints may post several calls.
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, this, [this] { fire(); });
        return false;
    }

private:
    void fire() {
        // Keeps `then` to one run: whichever comes first of the first paint and the timeout wins,
        // and later calls return here.
        if (_fired) return;
        _fired = true;
        _then();
        // Deleted later, not now, because fire runs from this object's own timer callbacks.
        deleteLater();
    }
    std::function<void()> _then;
    bool _fired = false;
};

QCoro::Task<void> startScheduler() {
    if (!g_parts) co_return;
    SyncScheduler* scheduler = g_parts->scheduler.get();
    try {
        std::shared_ptr<AppDatabase> db = co_await DatabaseHelper::instance().database();
        const std::optional<SyncAccount> account = co_await sync_account::load(db);
        // stopSync may have run during the awaits and deleted the scheduler, so the global is
        // checked before the pointer is used.
        if (!g_parts) co_return;
        scheduler->setHasAccount(account.has_value());
        if (account) scheduler->showStoredStatus(co_await sync_account::status(db));
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
    // The scheduler starts even when reading the account failed, once that error has been
    // reported.
    if (g_parts) scheduler->start();
}

}  // namespace

QStringList conflictNoticeTexts(const QStringList& copies) {
    QStringList texts;
    // With five copies A to E: three lines naming A, B and C, then "and 2 more".
    for (int i = 0; i < copies.size() && i < kMostConflictNotices; ++i)
        texts << QStringLiteral("Changed on both sides: kept both versions of “%1”").arg(copies[i]);
    if (copies.size() > kMostConflictNotices)
        texts << QStringLiteral("and %1 more").arg(copies.size() - kMostConflictNotices);
    return texts;
}

QCoro::Task<void> applySyncReport(SyncReport report, QPointer<DayvaneApp> root) {
    // Within the reminders' horizon, as the pass arms them; a change that moved one beyond it
    // drops the timer it had, and the pass arms it when its day comes near.
    const LocalDateTime horizon = Clock::now().addSeconds(kHorizonSeconds);
    for (const qint64 id : report.arrived) {
        const std::optional<Appointment> appointment = co_await DatabaseHelper::instance().getAppointment(id);
        // An appointment that no longer exists, or lies beyond the horizon, has any timer it had
        // cancelled.
        if (appointment && appointment->appointmentTime() < horizon) {
            co_await AlarmHelper::instance().setAlarm(*appointment);
        } else {
            co_await AlarmHelper::instance().cancelAlarm(id);
        }
    }
    for (const qint64 id : report.removed) co_await AlarmHelper::instance().cancelAlarm(id);
    // Rebuilt only when something arrived or was removed, and only while the root and its page
    // exist. The QPointer is null once the root is destroyed.
    if (root && root->homePage() && (!report.arrived.isEmpty() || !report.removed.isEmpty()))
        root->homePage()->state().setState();
    NotificationService* notifications = NotificationService::instance();
    if (!notifications) co_return;
    const QStringList texts = conflictNoticeTexts(report.conflictCopies);
    for (int i = 0; i < texts.size(); ++i) {
        NotificationRequest request;
        // Identifiers go by position, so each report's notices reuse sync-conflict-0 onward.
        request.identifier = QStringLiteral("sync-conflict-%1").arg(i);
        request.title = texts[i];
        request.appName = QStringLiteral("Dayvane");
        co_await notifications->show(request);
    }
}

void prepareSync() {
    if (g_parts) return;
    g_parts = new SyncParts;
    // The job captures the runner's address, which lives inside the same parts as the scheduler.
    g_parts->scheduler = std::make_unique<SyncScheduler>([runner = &g_parts->runner] { return syncOnce(*runner); });
    g_parts->service = std::make_unique<AppSyncAccountService>(g_parts->runner, *g_parts->scheduler);
    g_parts->installedScheduler = std::make_unique<ScopedSyncScheduler>(g_parts->scheduler.get());
    g_parts->installedService = std::make_unique<ScopedSyncAccountService>(g_parts->service.get());
    // SYNC ROW FOLLOWER: keeps an appointment's server link across a reschedule's new id.
    sync_account::installRowFollower();
    installLocalChangeListener([] {
        // The scheduler is looked up at each change, so nothing is called when none is installed.
        if (SyncScheduler* scheduler = SyncScheduler::instance()) scheduler->localChange();
    });
}

void startSyncAfterFirstFrame(QPointer<DayvaneApp> root) {
    if (!g_parts || !root) return;
    // Root is the connection's context, so reports stop arriving once it is destroyed. Each report
    // is applied as a detached coroutine.
    QObject::connect(g_parts->scheduler.get(), &SyncScheduler::synced, root,
                     [root](const SyncReport& report) { runDetached(applySyncReport(report, root)); });
    // The scheduler is the receiver, so this connection ends when stopSync deletes it.
    QObject::connect(&ReminderRefresher::instance(), &ReminderRefresher::woke, g_parts->scheduler.get(),
                     &SyncScheduler::wake);
    new FirstFrameWatch(root, [] { runDetached(startScheduler()); });
}

void stopSync() {
    if (!g_parts) return;
    // The listener is cleared and the global nulled before the delete, so code reached during
    // destruction sees sync as stopped.
    installLocalChangeListener({});
    SyncParts* parts = g_parts;
    g_parts = nullptr;
    delete parts;
}

}  // namespace dayvane
