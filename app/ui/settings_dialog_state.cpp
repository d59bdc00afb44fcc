/*
 * Holds the settings dialog's logic: the pending font size and theme, the background options,
 * calendar file import and export, and the sync account steps. Each action updates private fields
 * and emits changed(), and the dialog answers that by redrawing from the getters. The asynchronous
 * steps are QCoro coroutines that keep a QPointer to this object and touch no field after a
 * co_await unless the object still exists, because the dialog can close while they wait. Sync
 * steps share _syncBusy and imports share _import, so at most one of each runs at a time, and the
 * progress timer runs only while an import does.
 */
#include "settings_dialog_state.h"

#include "alarm_helper.h"
#include "background_settings.h"
#include "calendar_transfer.h"
#include "color_scheme_provider.h"
#include "database_helper.h"
#include "modal_dialog.h"
#include "storage_failure.h"
#include "sync_account_service.h"
#include "sync_scheduler.h"
#include "url_launcher.h"

#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace dayvane {

namespace {

// The store's sentence for a problem with the calendar file (full disk, locked, ...); the error's
// own text otherwise (a calendar file that cannot be read names itself and its line).
QString failureText(const std::exception& error) {
    // std::current_exception() only sees the exception being handled, so this must be called from
    // inside a catch handler, as every caller here does; `error` serves only as the fallback text.
    if (const std::optional<StorageFailure> failure = classifyStorageFailure(std::current_exception()))
        return failure->sentence;
    return QString::fromUtf8(error.what());
}

// What a failed sync account step tells the user.
QString syncFailureText(const std::exception& error) {
    // Sync errors carry their own user-facing text; any other exception falls back to the storage
    // classification, which again needs an active catch handler.
    if (const auto* sync = dynamic_cast<const SyncError*>(&error)) return sync->userText();
    return failureText(error);
}

}  // namespace

// The control object is shared with CalendarTransfer::importCalendar, so the dialog can read its
// progress and set its cancel flag while the import coroutine still holds it.
struct SettingsDialogState::Import {
    std::shared_ptr<CalendarTransfer::ImportControl> control = std::make_shared<CalendarTransfer::ImportControl>();
    QElapsedTimer running;
};

SettingsDialogState::SettingsDialogState(double fontSize, std::function<void(double)> onFontSizeChanged,
                                           QWidget* dialog)
    : QObject(dialog), _dialog(dialog), _onFontSizeChanged(std::move(onFontSizeChanged)), _tempFontSize(fontSize) {
    // Each 100 ms tick re-reads the import's progress for the bar; the timer is started by
    // importCalendarFile and stopped when the import ends.
    _importProgressTimer.setInterval(100);
    connect(&_importProgressTimer, &QTimer::timeout, this, [this] {
        if (!_import) return;
        // The flag only ever turns on during an import. For example, a 100 KB file starts hidden
        // (below 256 KB) and shows its bar from the fifth tick, once 500 ms have passed.
        _importShowsProgress = _importShowsProgress || _import->running.elapsed() >= kProgressDelayMs;
        emit changed();
    });
    // The scheduler's state changes also emit changed(), so syncStateText() is redrawn without
    // polling; with no scheduler installed there is nothing to follow.
    if (SyncScheduler* scheduler = SyncScheduler::instance())
        connect(scheduler, &SyncScheduler::stateChanged, this, &SettingsDialogState::changed);
}

// Reads the shared permille with load(); it gives 0 when no import is running.
int SettingsDialogState::importPermille() const { return _import ? _import->control->permille.load() : 0; }

void SettingsDialogState::cancelImport() {
    // Only raises the flag; the running import sees it, throws ICalendarCancelled, and
    // importCalendarFile reports the cancellation.
    if (_import) _import->control->cancelled = true;
}

void SettingsDialogState::takeColorModeOnce() {
    // Without a dialog there is no provider to read from, so the mode stays pink and a later call
    // can still take it.
    if (_colorModeTaken || !_dialog) return;
    _tempColorMode = ColorSchemeProvider::of(_dialog).colorMode;
    _colorModeTaken = true;
}

void SettingsDialogState::onSliderChanged(double value) {
    _tempFontSize = value;
    emit changed();
    // The setter is called on every step, not only on OK, so the app's text resizes while the
    // slider moves.
    if (_onFontSizeChanged) _onFontSizeChanged(value);
}

void SettingsDialogState::selectColorMode(ColorMode mode) {
    _tempColorMode = mode;
    emit changed();
}

void SettingsDialogState::ok() {
    // Keep what is needed: the setters may rebuild the app, and this state with it.
    const QPointer<QWidget> dialog = _dialog;
    const double size = _tempFontSize;
    const ColorMode mode = _tempColorMode;
    const std::function<void(double)> setFontSize = _onFontSizeChanged;
    // The font size is applied first; if this rebuilds the app and deletes the dialog, `dialog`
    // becomes null and the theme step and the close are skipped.
    if (setFontSize) setFontSize(size);
    if (dialog) {
        const ColorSchemeProvider::Data& provider = ColorSchemeProvider::of(dialog);
        if (mode != provider.colorMode && provider.onColorModeChanged) {
            // Calls a copy, because the call may replace the provider data that the reference
            // points into.
            const std::function<void(ColorMode)> setColorMode = provider.onColorModeChanged;
            setColorMode(mode);
        }
    }
    if (dialog) closeModalDialog(dialog);
}

QCoro::Task<void> SettingsDialogState::openWebsite() {
    const QUrl url(kWebsite);
    UrlLauncher* launcher = UrlLauncher::instance();
    // An invalid address, a missing launcher or a refusal from canLaunch all end without telling
    // the user.
    if (!url.isValid() || !launcher) co_return;
    const QString address = url.toString();
    if (!co_await launcher->canLaunch(address)) co_return;
    co_await launcher->launch(address);
}

QCoro::Task<void> SettingsDialogState::loadBackgroundSettings() {
    QPointer<SettingsDialogState> self(this);
    const BackgroundSettings settings = co_await BackgroundSettings::load();
    // The load may finish after the dialog closed; only then is nothing stored.
    if (!self) co_return;
    _keepRemindingWhenClosed = settings.keepRemindingWhenClosed;
    _startAtLogin = settings.startAtLogin;
    emit changed();
}

QCoro::Task<void> SettingsDialogState::setKeepRemindingWhenClosed(bool enabled) {
    QPointer<SettingsDialogState> self(this);
    // The check box shows the new value at once, and any earlier message is cleared before the
    // host is asked.
    _keepRemindingWhenClosed = enabled;
    _backgroundMessage.clear();
    emit changed();
    QString message;
    try {
        co_await BackgroundSettings::setKeepRemindingWhenClosed(enabled);
    } catch (const std::exception& error) {
        message = QStringLiteral("Could not change how closing works: ") + QString::fromUtf8(error.what());
    }
    // Success leaves no message, and the toggled value stays as set even when the host refused it.
    if (!self || message.isEmpty()) co_return;
    self->_backgroundMessage = message;
    emit self->changed();
}

QCoro::Task<void> SettingsDialogState::setStartAtLogin(bool enabled) {
    QPointer<SettingsDialogState> self(this);
    _startAtLogin = enabled;
    _backgroundMessage.clear();
    emit changed();
    QString message;
    try {
        co_await BackgroundSettings::setStartAtLogin(enabled);
    } catch (const std::exception& error) {
        message = QStringLiteral("Could not change the start at login: ") + QString::fromUtf8(error.what());
    }
    if (!self || message.isEmpty()) co_return;
    // The stored value stays as chosen; the next start tries the entry again.
    self->_backgroundMessage = message;
    emit self->changed();
}

bool SettingsDialogState::offersSync() const { return SyncAccountService::instance() != nullptr; }

QString SettingsDialogState::syncStateText() const {
    const SyncScheduler* scheduler = SyncScheduler::instance();
    return scheduler ? scheduler->stateText() : QString();
}

QCoro::Task<void> SettingsDialogState::loadSyncAccount() {
    SyncAccountService* service = SyncAccountService::instance();
    // Without a service the section is not offered, so there is nothing to load.
    if (!service) co_return;
    QPointer<SettingsDialogState> self(this);
    std::optional<SyncAccount> account;
    QString message;
    try {
        account = co_await service->load();
    } catch (const std::exception& error) {
        message = syncFailureText(error);
    }
    if (!self) co_return;
    _storedSyncAccount = account;
    _syncMessage = message;
    // A stored account becomes the only choice until findCalendars asks the server again; with no
    // account, the choices stay as they were.
    if (account) {
        _calendarChoices = {CalendarChoice{account->calendarUrl, account->calendarName}};
        _chosenCalendar = 0;
    }
    emit syncAccountLoaded();
    emit changed();
}

QCoro::Task<void> SettingsDialogState::findCalendars(QString address, QString user, QString password) {
    SyncAccountService* service = SyncAccountService::instance();
    // A click while another sync step runs is dropped rather than queued.
    if (!service || _syncBusy) co_return;
    QPointer<SettingsDialogState> self(this);
    // fromUserInput adds a scheme to a bare host name, so the user need not type one.
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    // Both checks are needed, because an empty field can still yield a valid but empty QUrl.
    if (address.trimmed().isEmpty() || !url.isValid()) {
        _syncMessage = QStringLiteral("Enter the server address");
        emit changed();
        co_return;
    }
    _syncBusy = true;
    _syncMessage = QStringLiteral("Looking for calendars…");
    emit changed();
    QList<CalendarChoice> choices;
    QString message;
    try {
        choices = co_await service->discover(url, user.trimmed(), password);
        // An empty answer is reported as a message and the previous choices are kept.
        if (choices.isEmpty()) message = QStringLiteral("The server offers no calendar for appointments");
    } catch (const std::exception& error) {
        message = syncFailureText(error);
    }
    if (!self) co_return;
    _syncBusy = false;
    _syncMessage = message;
    if (!choices.isEmpty()) {
        // The calendar already chosen stays chosen when the server still offers it.
        _chosenCalendar = 0;
        // The loop keeps the last match; with no stored account or no match, the first calendar
        // (index 0) is chosen.
        for (int i = 0; i < choices.size(); ++i)
            if (_storedSyncAccount && choices[i].url == _storedSyncAccount->calendarUrl) _chosenCalendar = i;
        _calendarChoices = choices;
    }
    emit changed();
}

void SettingsDialogState::chooseCalendar(int index) {
    if (index < 0 || index >= _calendarChoices.size()) return;
    _chosenCalendar = index;
    emit changed();
}

QCoro::Task<void> SettingsDialogState::saveSyncAccount(QString address, QString user, QString password) {
    SyncAccountService* service = SyncAccountService::instance();
    if (!service || _syncBusy) co_return;
    QPointer<SettingsDialogState> self(this);
    QString problem;
    // Checked in this order, so only the first problem is shown; for example, with no calendars
    // found and an empty user name, the user sees only "Find the calendars first, then choose
    // one".
    if (_chosenCalendar < 0 || _chosenCalendar >= _calendarChoices.size()) {
        problem = QStringLiteral("Find the calendars first, then choose one");
    } else if (user.trimmed().isEmpty()) {
        problem = QStringLiteral("Enter the user name");
    } else if (password.isEmpty()) {
        problem = QStringLiteral("Enter the password");
    }
    if (!problem.isEmpty()) {
        _syncMessage = problem;
        emit changed();
        co_return;
    }
    const CalendarChoice& choice = _calendarChoices[_chosenCalendar];
    // Only the address, user name and calendar go into the account; the password goes to save()
    // separately.
    const SyncAccount account{QUrl::fromUserInput(address.trimmed()), choice.url, user.trimmed(), choice.displayName};
    _syncBusy = true;
    _syncMessage.clear();
    emit changed();
    QString message;
    bool saved = false;
    try {
        co_await service->save(account, password);
        saved = true;
        message = QStringLiteral("Account saved");
    } catch (const std::exception& error) {
        message = QStringLiteral("The account was not saved: ") + syncFailureText(error);
    }
    if (!self) co_return;
    _syncBusy = false;
    // On failure the previously stored account stays, so Remove and Sync now keep acting on it.
    if (saved) _storedSyncAccount = account;
    _syncMessage = message;
    emit changed();
}

QCoro::Task<void> SettingsDialogState::removeSyncAccount() {
    SyncAccountService* service = SyncAccountService::instance();
    // Removing needs an account that is known to be stored; before loadSyncAccount finishes there
    // is none.
    if (!service || _syncBusy || !_storedSyncAccount) co_return;
    QPointer<SettingsDialogState> self(this);
    _syncBusy = true;
    _syncMessage.clear();
    emit changed();
    QString message;
    bool removed = false;
    try {
        co_await service->remove();
        removed = true;
        message = QStringLiteral("Account removed; the appointments stay");
    } catch (const std::exception& error) {
        message = QStringLiteral("The account was not removed: ") + syncFailureText(error);
    }
    if (!self) co_return;
    _syncBusy = false;
    // After a removal the calendar list is emptied and no calendar is chosen (-1), so Save needs a
    // fresh search.
    if (removed) {
        _storedSyncAccount.reset();
        _calendarChoices.clear();
        _chosenCalendar = -1;
    }
    _syncMessage = message;
    emit changed();
}

void SettingsDialogState::syncNow() {
    // Does nothing without a scheduler or a stored account.
    if (SyncScheduler* scheduler = SyncScheduler::instance(); scheduler && _storedSyncAccount) scheduler->syncNow();
}

QString SettingsDialogState::fontSizeText(double size) {
    // Truncates toward zero: 18.6 shows as "18", not "19".
    return QString::number(static_cast<long long>(std::trunc(size)));
}

int SettingsDialogState::sliderPosition(double size) {
    // The step is (28 − 10) / 9 = 2 points. For example, size 17 gives lround(3.5) = 4, which
    // sliderValue turns back into 18; size 40 gives 15, clamped to 9.
    const double step = (kMaxFontSize - kMinFontSize) / kSliderDivisions;
    const long position = std::lround((size - kMinFontSize) / step);
    return static_cast<int>(std::clamp<long>(position, 0, kSliderDivisions));
}

double SettingsDialogState::sliderValue(int position) {
    const double step = (kMaxFontSize - kMinFontSize) / kSliderDivisions;
    // Does not clamp, so positions outside 0..9 give sizes outside 10..28.
    return kMinFontSize + step * position;
}

QString SettingsDialogState::colorModeLabel(ColorMode mode) {
    // Compares the enum's underlying value, so any value above 1 also gets the professional label.
    const int index = static_cast<int>(mode);
    if (index > 1) return QStringLiteral("💼 Professional");
    if (index > 0) return QStringLiteral("🌙 Dark");
    return QStringLiteral("🌸 Pink (Default)");
}

QString SettingsDialogState::websiteHost() { return QUrl(kWebsite).host(); }

QCoro::Task<void> SettingsDialogState::importCalendarFile(QString path) {
    // A second import while one runs returns at once without a message.
    if (_import) co_return;
    QPointer<SettingsDialogState> self(this);
    // The callback is copied before any await, so the page refresh still happens if the dialog and
    // this state are gone by the end. The local name hides the signal, hence `this->changed()`
    // below.
    const std::function<void()> changed = _onAppointmentsChanged;
    const std::shared_ptr<Import> import = std::make_shared<Import>();
    import->running.start();
    _import = import;
    // A file of 256 KB or more shows its bar from the start; a smaller one waits for the timer's
    // delay check.
    _importShowsProgress = QFileInfo(path).size() >= kProgressFileBytes;
    _importProgressTimer.start();
    emit this->changed();
    QString message;
    CalendarTransfer::ImportResult result;
    bool imported = false;
    try {
        // Reading the file happens before the database is touched, so an unreadable file fails
        // without any store access.
        const QByteArray calendar = CalendarTransfer::readFile(path);
        std::shared_ptr<AppDatabase> db = co_await DatabaseHelper::instance().database();
        result = co_await CalendarTransfer::importCalendar(db, calendar, import->control);
        imported = true;
        message = CalendarTransfer::importSummary(result);
    } catch (const ICalendarCancelled&) {
        message = QStringLiteral("Import cancelled; nothing was added");
    } catch (const std::exception& error) {
        message = QStringLiteral("Import failed: ") + failureText(error);
    }
    // Cleared only while the state exists; a deleted state took its timer and _import with it.
    if (self) {
        self->_import.reset();
        self->_importProgressTimer.stop();
    }
    if (imported) {
        // Reminders are armed for every added appointment even after the dialog closed, one after
        // another, before the pages are told to refresh.
        for (const Appointment& appointment : result.added) co_await AlarmHelper::instance().setAlarm(appointment);
        // Nothing is refreshed when the import added no appointments.
        if (changed && !result.added.isEmpty()) changed();
    }
    if (!self) co_return;
    self->_calendarFileMessage = message;
    emit self->changed();
}

QCoro::Task<void> SettingsDialogState::exportCalendarFile(QString path) {
    QPointer<SettingsDialogState> self(this);
    QString message;
    try {
        // Unlike import, export has no running guard; two exports to the same path can overlap.
        std::shared_ptr<AppDatabase> db = co_await DatabaseHelper::instance().database();
        const CalendarTransfer::ExportResult result = co_await CalendarTransfer::exportCalendar(db);
        // The file is written only after the whole export is built, so a failure while building
        // leaves it untouched.
        CalendarTransfer::writeFile(path, result.calendar);
        message = CalendarTransfer::exportSummary(result);
    } catch (const std::exception& error) {
        message = QStringLiteral("Export failed: ") + failureText(error);
    }
    if (!self) co_return;
    self->_calendarFileMessage = message;
    emit self->changed();
}

}  // namespace dayvane
