#include "entry_sequence.h"

#include "last_run_record.h"
#include "log_sink.h"
#include "missed_reminders.h"
#include "alarm_helper.h"
#include "background_settings.h"
#include "channel_notification_service.h"
#include "clock.h"
#include "database_helper.h"
#include "dayvane_app.h"
#include "pass_failure_notice.h"
#include "platform_integration.h"
#include "reminder_refresher.h"
#include "sqlite_binding.h"
#include "start_failure_window.h"
#include "store_opening.h"
#include "sync_wiring.h"
#include "uncaught_errors.h"
#include "undelivered_reminder_window.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstdlib>
#include <exception>

namespace dayvane {

namespace {

// Step 1: what the engine's channels need before the first frame.
void initialiseBindings(const DayvaneAppBinding* binding) {
    static ChannelNotificationService* notifications = nullptr;
    if (!notifications) notifications = new ChannelNotificationService(binding);
    NotificationService::install(notifications);
}

// When the engine stops: the last time the program ran is now.
void recordLastRun(void* record) { static_cast<LastRunRecord*>(record)->writeNow(); }

// The missed reminders for a start at `now`; none on the very first start (no record). A store
// error here is reported and the start goes on without a summary.
QCoro::Task<QList<MissedReminder>> missedSince(std::optional<LocalDateTime> lastRun, LocalDateTime now) {
    QList<MissedReminder> missed;
    if (!lastRun) co_return missed;
    try {
        missed = co_await collectMissedReminders(*lastRun, now);
    } catch (...) {
        reportUncaughtError(std::current_exception());
    }
    co_return missed;
}

// One notification for all missed reminders; activating it opens the window on the first day.
QCoro::Task<void> showMissedReminders(QList<MissedReminder> missed) {
    writeLine(("quenmoor.dayvane.alarmhelper: " + QString::number(missed.size()) +
               " reminders were due while Dayvane was closed").toStdString());
    co_await AlarmHelper::showNotification(missedRemindersNotification(missed));
}

// What the user chose on a notification: the summary's own activation opens its day, everything
// else is a reminder's snooze or dismiss.
void listenForNotificationActions(QPointer<DayvaneApp> root, QDate firstMissedDay) {
    NotificationService* service = NotificationService::instance();
    if (!service) return;
    service->listenForActions([root, firstMissedDay](NotificationAction action) {
        if (action.identifier == kMissedRemindersIdentifier) {
            if (action.action == kDefaultActionKey && root) root->showDay(firstMissedDay);
            return;
        }
        AlarmHelper::instance().handleAction(action);
    });
}

// When the engine stops: let go of the database and the factory, so the SQLite worker finishes
// its queue and its thread ends before the process does.
void releaseStore(void*) {
    installDatabaseFactory(nullptr);
    DatabaseHelper::instance().close();
}

// When the engine stops: a sync still running ends at its next step, before the store goes.
void stopSyncHook(void*) { stopSync(); }

// After the start-up pass: the sources of time events that the reminder timers cannot see (wake,
// clock set, zone change, midnight), all feeding ReminderRefresher. They live until the process
// ends.
void watchTimeChanges(QDate passDay, bool passFailed) {
    ReminderRefresher& refresher = ReminderRefresher::instance();
    refresher.start(passDay, passFailed);
    watchPlatformTimeEvents(refresher);
}

}  // namespace

QWidget* makeRootView() { return new DayvaneApp; }

QCoro::Task<void> runEntrySequence(const DayvaneAppBinding* binding) {
    preparePlatform(binding);
    initialiseBindings(binding);
    warmUpSqlite();
    installDesktopDatabaseFactory();
    binding->add_shutdown_hook(binding->engine, releaseStore, nullptr);
    // Hooks run in reverse order: a sync still running stops before the store goes.
    binding->add_shutdown_hook(binding->engine, stopSyncHook, nullptr);
    // A reminder that the desktop cannot show, even after a new set-up, appears in a window of ours.
    installUndeliveredReminderHandler(showUndeliveredReminder);
    installPassFailurePresenter(showPassFailureNotice);
    // The sync's store hooks go in before the first database operation.
    prepareSync();
    co_await AlarmHelper::initNotifications();
    // Runs from the event loop while step 5 waits for the store, not in front of it.
    QTimer::singleShot(0, [] { DayvaneApp::warmUpFonts(); });
    // When the program last ran, read before anything writes it; it is written again from the
    // end of the start-up pass on, every few minutes and when the engine stops.
    static LastRunRecord* lastRunRecord = nullptr;
    std::optional<LocalDateTime> lastRun;
    if (const std::optional<QString> path = LastRunRecord::defaultPath(); path && !lastRunRecord) {
        lastRunRecord = new LastRunRecord(*path);
        lastRun = lastRunRecord->read();
    }
    QList<MissedReminder> missed;
    LocalDateTime passStart = Clock::now();
    // A file that cannot be opened, or turns out damaged in the pass, stops the start here with
    // the user's choice of what to do. Once the file is usable, a pass that fails (a full disk, a
    // lock) does not keep the calendar away: the user is told, and the next pass tries again.
    const std::exception_ptr passFailure =
        (co_await openStoreAskingOnFailure(askAfterStartFailure, [&passStart, &missed, lastRun]() -> QCoro::Task<void> {
            passStart = Clock::now();
            // Before the pass moves repeating appointments on and marks one-offs done.
            missed = co_await missedSince(lastRun, passStart);
            co_await AlarmHelper::instance().scheduleUpcomingAlarms();
        })).failure;
    if (lastRunRecord) {
        lastRunRecord->keepWriting();
        binding->add_shutdown_hook(binding->engine, recordLastRun, lastRunRecord);
    }
    auto* root = static_cast<DayvaneApp*>(makeRootView());
    binding->set_root_view(binding->engine, root);
    listenForNotificationActions(QPointer<DayvaneApp>(root), firstMissedDay(missed));
    if (!missed.isEmpty()) runDetached(showMissedReminders(missed));
    if (passFailure) {
        passFailed(passFailure);
    } else {
        passSucceeded();
    }
    // The host learns whether closing the window keeps the program running, and the login entry
    // is made to match the stored choice.
    runDetached(BackgroundSettings::applyStored());
    // After the hand-over, so that connecting to the system bus does not hold up the first frame.
    watchTimeChanges(QDate(passStart.year(), passStart.month(), passStart.day()), bool(passFailure));
    // The first sync waits for the first frame.
    startSyncAfterFirstFrame(QPointer<DayvaneApp>(root));
    co_return;
}

QCoro::Task<void> startApp(const DayvaneAppBinding* binding, std::function<void(const QString&)> onFailure) {
    std::exception_ptr failure;
    try {
        co_await runEntrySequence(binding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    try {
        std::rethrow_exception(failure);
    } catch (const StartAbandoned&) {
        // The user has seen the file's problem and chose to quit.
        quitProgram(1);
        co_return;
    } catch (...) {
    }
    reportUncaughtError(failure);
    onFailure(describeError(failure));
}

void showStartFailureAndExit(const QString& description) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Dayvane could not start"),
                    QStringLiteral("Dayvane could not start."), QMessageBox::Ok);
    box.setInformativeText(description);
    // Closing the box must not end the program with a success code.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.exec();
    quitProgram(1);
}

}  // namespace dayvane
