#include "settings_dialog_state.h"

#include "alarm_helper.h"
#include "background_settings.h"
#include "calendar_transfer.h"
#include "color_scheme_provider.h"
#include "database_helper.h"
#include "modal_dialog.h"
#include "storage_failure.h"
#include "url_launcher.h"

#include <QFileInfo>
#include <QUrl>

#include <cmath>

namespace dayvane {

namespace {

// The store's sentence for a problem with the calendar file (full disk, locked, ...); the error's
// own text otherwise (a calendar file that cannot be read names itself and its line).
QString failureText(const std::exception& error) {
    if (const std::optional<StorageFailure> failure = classifyStorageFailure(std::current_exception()))
        return failure->sentence;
    return QString::fromUtf8(error.what());
}

}  // namespace

struct SettingsDialogState::Import {
    std::shared_ptr<CalendarTransfer::ImportControl> control = std::make_shared<CalendarTransfer::ImportControl>();
    QElapsedTimer running;
};

SettingsDialogState::SettingsDialogState(double fontSize, std::function<void(double)> onFontSizeChanged,
                                           QWidget* dialog)
    : QObject(dialog), _dialog(dialog), _onFontSizeChanged(std::move(onFontSizeChanged)), _tempFontSize(fontSize) {
    _importProgressTimer.setInterval(100);
    connect(&_importProgressTimer, &QTimer::timeout, this, [this] {
        if (!_import) return;
        _importShowsProgress = _importShowsProgress || _import->running.elapsed() >= kProgressDelayMs;
        emit changed();
    });
}

int SettingsDialogState::importPermille() const { return _import ? _import->control->permille.load() : 0; }

void SettingsDialogState::cancelImport() {
    if (_import) _import->control->cancelled = true;
}

void SettingsDialogState::takeColorModeOnce() {
    if (_colorModeTaken || !_dialog) return;
    _tempColorMode = ColorSchemeProvider::of(_dialog).colorMode;
    _colorModeTaken = true;
}

void SettingsDialogState::onSliderChanged(double value) {
    _tempFontSize = value;
    emit changed();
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
    if (setFontSize) setFontSize(size);
    if (dialog) {
        const ColorSchemeProvider::Data& provider = ColorSchemeProvider::of(dialog);
        if (mode != provider.colorMode && provider.onColorModeChanged) {
            const std::function<void(ColorMode)> setColorMode = provider.onColorModeChanged;
            setColorMode(mode);
        }
    }
    if (dialog) closeModalDialog(dialog);
}

QCoro::Task<void> SettingsDialogState::openWebsite() {
    const QUrl url(kWebsite);
    UrlLauncher* launcher = UrlLauncher::instance();
    if (!url.isValid() || !launcher) co_return;
    const QString address = url.toString();
    if (!co_await launcher->canLaunch(address)) co_return;
    co_await launcher->launch(address);
}

QCoro::Task<void> SettingsDialogState::loadBackgroundSettings() {
    QPointer<SettingsDialogState> self(this);
    const BackgroundSettings settings = co_await BackgroundSettings::load();
    if (!self) co_return;
    _keepRemindingWhenClosed = settings.keepRemindingWhenClosed;
    _startAtLogin = settings.startAtLogin;
    emit changed();
}

QCoro::Task<void> SettingsDialogState::setKeepRemindingWhenClosed(bool enabled) {
    QPointer<SettingsDialogState> self(this);
    _keepRemindingWhenClosed = enabled;
    _backgroundMessage.clear();
    emit changed();
    QString message;
    try {
        co_await BackgroundSettings::setKeepRemindingWhenClosed(enabled);
    } catch (const std::exception& error) {
        message = QStringLiteral("Could not change how closing works: ") + QString::fromUtf8(error.what());
    }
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

QString SettingsDialogState::fontSizeText(double size) {
    return QString::number(static_cast<long long>(std::trunc(size)));
}

int SettingsDialogState::sliderPosition(double size) {
    const double step = (kMaxFontSize - kMinFontSize) / kSliderDivisions;
    const long position = std::lround((size - kMinFontSize) / step);
    return static_cast<int>(std::clamp<long>(position, 0, kSliderDivisions));
}

double SettingsDialogState::sliderValue(int position) {
    const double step = (kMaxFontSize - kMinFontSize) / kSliderDivisions;
    return kMinFontSize + step * position;
}

QString SettingsDialogState::colorModeLabel(ColorMode mode) {
    const int index = static_cast<int>(mode);
    if (index > 1) return QStringLiteral("💼 Professional");
    if (index > 0) return QStringLiteral("🌙 Dark");
    return QStringLiteral("🌸 Pink (Default)");
}

QString SettingsDialogState::websiteHost() { return QUrl(kWebsite).host(); }

QCoro::Task<void> SettingsDialogState::importCalendarFile(QString path) {
    if (_import) co_return;
    QPointer<SettingsDialogState> self(this);
    const std::function<void()> changed = _onAppointmentsChanged;
    const std::shared_ptr<Import> import = std::make_shared<Import>();
    import->running.start();
    _import = import;
    _importShowsProgress = QFileInfo(path).size() >= kProgressFileBytes;
    _importProgressTimer.start();
    emit this->changed();
    QString message;
    CalendarTransfer::ImportResult result;
    bool imported = false;
    try {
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
    if (self) {
        self->_import.reset();
        self->_importProgressTimer.stop();
    }
    if (imported) {
        for (const Appointment& appointment : result.added) co_await AlarmHelper::instance().setAlarm(appointment);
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
        std::shared_ptr<AppDatabase> db = co_await DatabaseHelper::instance().database();
        const CalendarTransfer::ExportResult result = co_await CalendarTransfer::exportCalendar(db);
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
