#include "entry_sequence.h"

#include "alarm_helper.h"
#include "channel_notification_service.h"
#include "database_helper.h"
#include "dayvane_app.h"
#include "sqlite_binding.h"
#include "uncaught_errors.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <exception>

namespace {

// Step 1: what the engine's channels need before the first frame.
void initialiseBindings(const DayvaneAppBinding* binding) {
    static ChannelNotificationService* notifications = nullptr;
    if (!notifications) notifications = new ChannelNotificationService(binding);
    NotificationService::install(notifications);
}

// When the engine stops: let go of the database and the factory, so the SQLite worker finishes
// its queue and its thread ends before the process does.
void releaseStore(void*) {
    installDatabaseFactory(nullptr);
    DatabaseHelper::instance().close();
}

}  // namespace

QWidget* makeRootView() { return new DayvaneApp; }

QCoro::Task<void> runEntrySequence(const DayvaneAppBinding* binding) {
    initialiseBindings(binding);
    warmUpSqlite();
    installDesktopDatabaseFactory();
    binding->add_shutdown_hook(binding->engine, releaseStore, nullptr);
    co_await AlarmHelper::initNotifications();
    co_await AlarmHelper::instance().scheduleUpcomingAlarms();
    binding->set_root_view(binding->engine, makeRootView());
    co_return;
}

QCoro::Task<void> startApp(const DayvaneAppBinding* binding, std::function<void(const QString&)> onFailure) {
    std::exception_ptr failure;
    try {
        co_await runEntrySequence(binding);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        reportUncaughtError(failure);
        onFailure(describeError(failure));
    }
}

void showStartFailureAndExit(const QString& description) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Dayvane could not start"),
                    QStringLiteral("Dayvane could not start."), QMessageBox::Ok);
    box.setInformativeText(description);
    // Closing the box must not end the program with a success code.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.exec();
    QCoreApplication::exit(1);
}
