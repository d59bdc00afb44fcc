#include "edit_event_dialog_state.h"

#include "alarm_helper.h"
#include "clock.h"
#include "database_helper.h"
#include "date_picker_dialog.h"
#include "log_sink.h"
#include "modal_dialog.h"
#include "time_picker_dialog.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

const char* const kLogPrefix = "[DEBUG EditEventDialog] ";

void log(const QString& message) { writeLine((QString::fromLatin1(kLogPrefix) + message).toStdString()); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

const char* const kWeekdayNames[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char* const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

QString ordinal(qint64 n) { return QString::number(n) + _EditEventDialogState::_getOrdinalSuffix(n); }

}  // namespace

_EditEventDialogState::_EditEventDialogState(LocalDateTime date, std::optional<Appointment> appointment,
                                             QWidget* dialog)
    : QObject(dialog), appointment_(std::move(appointment)), dialog_(dialog) {
    if (appointment_) {
        _selectedDate = appointment_->datum;
        _selectedTime = appointment_->wann;
        _text = appointment_->text;
        _earlyText = appointment_->early > 0 ? QString::number(appointment_->early) : QString();
        _hasNotification = appointment_->hasNotification;
        _bell = appointment_->bell;
        _music = appointment_->music;
        _repeats = appointment_->repeats;
    } else {
        const LocalDateTime now = Clock::now();
        _selectedDate = date;
        _selectedTime = TimeOfDay{now.hour(), now.minute()};
    }
}

void _EditEventDialogState::setSelectedDate(LocalDateTime date) {
    _selectedDate = date;
    emit changed();
}

void _EditEventDialogState::setSelectedTime(TimeOfDay time) {
    _selectedTime = time;
    emit changed();
}

void _EditEventDialogState::setRepeats(qint64 code) {
    _repeats = code;
    emit changed();
}

void _EditEventDialogState::toggleNotification() {
    _hasNotification = !_hasNotification;
    emit changed();
}

void _EditEventDialogState::toggleRepeatVisible() {
    _isRepeatVisible = !_isRepeatVisible;
    emit changed();
}

void _EditEventDialogState::toggleMusic() {
    _music = !_music;
    if (_music) _bell = false;
    emit changed();
}

void _EditEventDialogState::toggleBell() {
    _bell = !_bell;
    if (_bell) _music = false;
    emit changed();
}

QList<qint64> _EditEventDialogState::repeatOptions() const {
    QList<qint64> codes{0, 1, 2, 3, 4, 5, 6};
    if (_isLastDayOfMonth()) codes.append(8);
    codes.append(7);
    return codes;
}

QString _EditEventDialogState::_getOrdinalSuffix(qint64 n) {
    if (n == 11 || n == 12 || n == 13) return QStringLiteral("th");
    switch (n % 10) {
        case 1: return QStringLiteral("st");
        case 2: return QStringLiteral("nd");
        case 3: return QStringLiteral("rd");
        default: return QStringLiteral("th");
    }
}

QString _EditEventDialogState::_getRepeatLabel(qint64 code, const LocalDateTime& date) {
    const int day = date.day();
    const QString weekday = QString::fromLatin1(kWeekdayNames[date.weekday() - 1]);
    switch (code) {
        case 1: return QStringLiteral("Daily");
        case 2: return QStringLiteral("Weekdays");
        case 3: return QStringLiteral("Every ") + weekday;
        case 4: return QStringLiteral("Every other ") + weekday;
        case 5: {
            QString label = QStringLiteral("Every month on the ") + ordinal(day);
            if (day > 28) label += QStringLiteral(" (best effort)");
            return label;
        }
        case 6: {
            const int n = (day - 1) / 7 + 1;
            QString label = ordinal(n) + QLatin1Char(' ') + weekday + QStringLiteral(" of the month");
            if (n == 5) label += QStringLiteral(" (best effort)");
            return label;
        }
        case 7:
            return QStringLiteral("Every year on the ") + ordinal(day) + QStringLiteral(" of ") +
                   QString::fromLatin1(kMonthNames[date.month() - 1]);
        case 8: return QStringLiteral("Last day of the month");
        default: return QStringLiteral("Does not repeat");
    }
}

bool _EditEventDialogState::_isLastDayOfMonth(const LocalDateTime& date) {
    // Calendar construction rolls day 32 (or 29/30/31 past a short month's end) into the next month.
    return LocalDateTime::local(date.year(), date.month(), date.day() + 1).month() != date.month();
}

QString _EditEventDialogState::timeText(TimeOfDay time) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(QTime(time.hour, time.minute), QStringLiteral("h:mm AP"));
}

qint64 _EditEventDialogState::earlyMinutes(const QString& text) {
    bool ok = false;
    const qint64 minutes = text.trimmed().toLongLong(&ok, 10);
    return ok ? minutes : 0;
}

Appointment _EditEventDialogState::buildAppointment() const {
    Appointment a;
    if (appointment_) a.id = appointment_->id;
    a.datum = _selectedDate;
    a.wann = _selectedTime;
    a.text = _text;
    a.hasNotification = _hasNotification;
    a.bell = _bell;
    a.music = _music;
    a.repeats = _repeats;
    a.origRepeats = _selectedDate.day();
    a.early = earlyMinutes(_earlyText);
    // minutes, dayOfWeek, dayOfMonth, week, month and done start at 0; uri stays none.
    return a;
}

void _EditEventDialogState::closeDialog() {
    if (dialog_ && isModalDialogOpen(dialog_)) closeModalDialog(dialog_);
}

QCoro::Task<void> _EditEventDialogState::_pickDate() {
    const QPointer<_EditEventDialogState> self(this);
    const LocalDateTime initial = _selectedDate;
    const std::optional<QDate> picked = co_await DatePickerDialog::pick(
        dialog_, QDate(initial.year(), initial.month(), initial.day()), QDate(2000, 1, 1), QDate(2100, 1, 1));
    if (!picked || !self) co_return;
    const LocalDateTime day = LocalDateTime::local(picked->year(), picked->month(), picked->day());
    log(QStringLiteral("Date picker selected: ") + day.toIso() + QStringLiteral(" (isUtc: ") + boolText(day.isUtc()) +
        QStringLiteral(", timezone offset: ") + day.zoneOffsetText() + QLatin1Char(')'));
    _selectedDate = day;
    log(QStringLiteral("_selectedDate set to: ") + _selectedDate.toIso());
    emit changed();
}

QCoro::Task<void> _EditEventDialogState::_pickTime() {
    const QPointer<_EditEventDialogState> self(this);
    const std::optional<QTime> picked =
        co_await TimePickerDialog::pick(dialog_, QTime(_selectedTime.hour, _selectedTime.minute));
    if (!picked || !self) co_return;
    setSelectedTime(TimeOfDay{picked->hour(), picked->minute()});
}

QCoro::Task<void> _EditEventDialogState::_save() {
    if (flowRunning_) co_return;
    if (_text.trimmed().isEmpty()) {
        closeDialog();
        co_return;
    }
    log(QStringLiteral("--- SAVING APPOINTMENT ---"));
    log(QStringLiteral("_selectedDate (picked): ") + _selectedDate.toIso());
    log(QStringLiteral("_selectedTime: ") + timeText(_selectedTime) + QStringLiteral(" (hour: ") +
        QString::number(_selectedTime.hour) + QStringLiteral(", minute: ") + QString::number(_selectedTime.minute) +
        QLatin1Char(')'));
    log(QStringLiteral("_selectedDate timezone offset: ") + _selectedDate.zoneOffsetText());
    log(QStringLiteral("_selectedDate isUtc: ") + boolText(_selectedDate.isUtc()));

    Appointment appointment = buildAppointment();
    log(QStringLiteral("Appointment datum (before save): ") + appointment.datum.toIso());
    log(QStringLiteral("Appointment toMap: ") + appointment.toMap().toText());

    // From here on the dialog (and this state with it) may be closed and deleted while a call is
    // awaited: only locals and the guard are used after the first suspension.
    const QPointer<_EditEventDialogState> self(this);
    const FlowGuard flow(this);
    if (!appointment.id) {
        // A new appointment; also one handed in without an id, which has no row to update.
        const qint64 id = co_await DatabaseHelper::instance().insertAppointment(appointment);
        appointment.id = id;
        log(QStringLiteral("New appointment inserted with id=") + QString::number(id));
    } else {
        const qint64 id = *appointment.id;
        co_await DatabaseHelper::instance().updateAppointment(appointment);
        log(QStringLiteral("Existing appointment updated (id=") + QString::number(id) + QLatin1Char(')'));
        co_await AlarmHelper::instance().cancelAlarm(id);
    }
    co_await AlarmHelper::instance().setAlarm(appointment);
    if (self) self->closeDialog();
}

QCoro::Task<void> _EditEventDialogState::_delete() {
    if (flowRunning_) co_return;
    const QPointer<_EditEventDialogState> self(this);
    const FlowGuard flow(this);
    if (appointment_ && appointment_->id) {
        const qint64 id = *appointment_->id;
        co_await DatabaseHelper::instance().deleteAppointment(id);
        co_await AlarmHelper::instance().cancelAlarm(id);
    }
    if (self) self->closeDialog();
}
