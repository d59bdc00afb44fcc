/*
 * Holds the editor's values and runs its picker, save and delete flows. The constructor copies an
 * edited appointment's fields, or starts a new one on the given day at the current hour and
 * minute. The setters and toggles change one value and emit changed for the widget to redraw.
 * _pickDate and _pickTime await a picker and apply its answer only if one was chosen and the state
 * still exists. _save and _delete write through DatabaseHelper and AlarmHelper, following a row
 * the reminder pass has moved, then close the modal dialog. The button entry points wrap them in
 * runShowingFailure, which turns a thrown error into the failure message.
 */
#include "edit_event_dialog_state.h"

#include "alarm_helper.h"
#include "clock.h"
#include "database_helper.h"
#include "date_text.h"
#include "date_picker_dialog.h"
#include "log_sink.h"
#include "modal_dialog.h"
#include "repeat_rule.h"
#include "storage_failure.h"
#include "time_picker_dialog.h"
#include "uncaught_errors.h"

#include <QDate>
#include <QTime>

#include <stdexcept>

namespace dayvane {

namespace {

const char* const kLogPrefix = "[DEBUG EditEventDialog] ";

void log(const QString& message) { writeLine((QString::fromLatin1(kLogPrefix) + message).toStdString()); }

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

EditEventDialogState::EditEventDialogState(LocalDateTime date, std::optional<Appointment> appointment,
                                             QWidget* dialog)
    : QObject(dialog), _appointment(std::move(appointment)), _dialog(dialog) {
    if (_appointment) {
        _selectedDate = _appointment->datum;
        _selectedTime = _appointment->wann;
        _text = _appointment->text;
        // An offset of 0 or less loads as empty text; earlyMinutes turns empty text back into 0
        // when the appointment is saved.
        _earlyText = _appointment->early > 0 ? QString::number(_appointment->early) : QString();
        _hasNotification = _appointment->hasNotification;
        _bell = _appointment->bell;
        _music = _appointment->music;
        _repeats = _appointment->repeats;
    } else {
        const LocalDateTime now = Clock::now();
        _selectedDate = date;
        _selectedTime = TimeOfDay{now.hour(), now.minute()};
    }
}

void EditEventDialogState::setSelectedDate(LocalDateTime date) {
    _selectedDate = date;
    emit changed();
}

void EditEventDialogState::setSelectedTime(TimeOfDay time) {
    _selectedTime = time;
    emit changed();
}

void EditEventDialogState::setRepeats(qint64 code) {
    _repeats = code;
    emit changed();
}

void EditEventDialogState::toggleNotification() {
    _hasNotification = !_hasNotification;
    emit changed();
}

void EditEventDialogState::toggleRepeatVisible() {
    _isRepeatVisible = !_isRepeatVisible;
    emit changed();
}

void EditEventDialogState::toggleMusic() {
    _music = !_music;
    // Music and bell exclude each other: turning one on turns the other off, while turning one off
    // leaves the other as it is. Example: with the bell on, toggleMusic gives music true and bell
    // false.
    if (_music) _bell = false;
    emit changed();
}

void EditEventDialogState::toggleBell() {
    _bell = !_bell;
    if (_bell) _music = false;
    emit changed();
}

// The options depend on the selected date, so a new date can change the list that refresh
// rebuilds.
QList<qint64> EditEventDialogState::repeatOptions() const { return editorRepeatCodes(_selectedDate); }

QString EditEventDialogState::_getOrdinalSuffix(qint64 n) { return ordinalSuffix(n); }

QString EditEventDialogState::_getRepeatLabel(qint64 code, const LocalDateTime& date) {
    return repeatRule(code).label(date);
}

bool EditEventDialogState::_isLastDayOfMonth(const LocalDateTime& date) { return isLastDayOfMonth(date); }

QString EditEventDialogState::timeText(TimeOfDay time) { return formatTime(time); }

// Example: " 15 " gives 15, while "" and "abc" give 0.
qint64 EditEventDialogState::earlyMinutes(const QString& text) {
    bool ok = false;
    const qint64 minutes = text.trimmed().toLongLong(&ok, 10);
    return ok ? minutes : 0;
}

Appointment EditEventDialogState::buildAppointment() const {
    Appointment a;
    // A new appointment takes the id of a row an earlier save already inserted, so a save retried
    // after a later step failed updates that row instead of inserting it again. With nothing
    // inserted yet there is no id, and _save inserts.
    if (_appointment) a.id = _appointment->id;
    else a.id = _insertedId;
    a.datum = _selectedDate;
    a.wann = _selectedTime;
    a.text = _text;
    a.hasNotification = _hasNotification;
    a.bell = _bell;
    a.music = _music;
    a.repeats = _repeats;
    // origRepeats gets the day of the month of the selected date.
    a.origRepeats = _selectedDate.day();
    a.early = earlyMinutes(_earlyText);
    // minutes, dayOfWeek, dayOfMonth, week, month and done start at 0; uri stays none.
    return a;
}

void EditEventDialogState::closeDialog() {
    // _dialog may be null, or the modal layer may have closed it already; in both cases nothing
    // happens.
    if (_dialog && isModalDialogOpen(_dialog)) closeModalDialog(_dialog);
}

QCoro::Task<void> EditEventDialogState::_pickDate() {
    // The picker is awaited, and the dialog may close and delete this state meanwhile. In that
    // case the pick is dropped without touching any member.
    const QPointer<EditEventDialogState> self(this);
    const LocalDateTime initial = _selectedDate;
    const std::optional<QDate> picked = co_await DatePickerDialog::pick(
        _dialog, QDate(initial.year(), initial.month(), initial.day()), QDate(2000, 1, 1), QDate(2100, 1, 1));
    if (!picked || !self) co_return;
    const LocalDateTime day = LocalDateTime::local(picked->year(), picked->month(), picked->day());
    log(QStringLiteral("Date picker selected: ") + day.toIso() + QStringLiteral(" (isUtc: ") + boolText(day.isUtc()) +
        QStringLiteral(", timezone offset: ") + day.zoneOffsetText() + QLatin1Char(')'));
    _selectedDate = day;
    log(QStringLiteral("_selectedDate set to: ") + _selectedDate.toIso());
    emit changed();
}

QCoro::Task<void> EditEventDialogState::_pickTime() {
    const QPointer<EditEventDialogState> self(this);
    const std::optional<QTime> picked =
        co_await TimePickerDialog::pick(_dialog, QTime(_selectedTime.hour, _selectedTime.minute));
    if (!picked || !self) co_return;
    setSelectedTime(TimeOfDay{picked->hour(), picked->minute()});
}

QCoro::Task<void> EditEventDialogState::_save() {
    // A save or delete already running makes this press do nothing. Empty or whitespace-only
    // details close the dialog without writing, even when an existing appointment is being edited.
    if (_flowRunning) co_return;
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
    // A new appointment always counts as changed. An existing one counts as changed only when the
    // picked date is not the same instant as the stored one.
    const bool datumChanged = !_appointment || !_appointment->datum.isSameInstant(appointment.datum);
    log(QStringLiteral("Appointment datum (before save): ") + appointment.datum.toIso());
    log(QStringLiteral("Appointment toMap: ") + appointment.toMap().toText());

    // From here on the dialog (and this state with it) may be closed and deleted while a call is
    // awaited: only locals and the guard are used after the first suspension.
    const QPointer<EditEventDialogState> self(this);
    const FlowGuard flow(this);
    if (!appointment.id) {
        // A new appointment; also one handed in without an id, which has no row to update.
        const qint64 id = co_await DatabaseHelper::instance().insertAppointment(appointment);
        appointment.id = id;
        if (self) self->_insertedId = id;
        log(QStringLiteral("New appointment inserted with id=") + QString::number(id));
    } else {
        const qint64 id = *appointment.id;
        DatabaseHelper& store = DatabaseHelper::instance();
        int updated = co_await store.updateAppointment(appointment);
        if (updated == 0) {
            // The reminder pass moved the appointment on while the editor was open: it now lives
            // in a new row. The edit goes there; a date the user left alone follows the move.
            const std::optional<qint64> movedId = store.movedId(id);
            std::optional<Appointment> current;
            if (movedId) current = co_await store.getAppointment(*movedId);
            // The throw ends the flow, and runShowingFailure turns it into the failure message
            // shown in the dialog.
            if (!current) throw std::runtime_error("the appointment is no longer stored; nothing was saved");
            if (!datumChanged) {
                appointment.datum = current->datum;
                appointment.origRepeats = current->datum.day();
            }
            appointment.id = current->id;
            updated = co_await store.updateAppointment(appointment);
            if (updated == 0) throw std::runtime_error("the appointment is no longer stored; nothing was saved");
            // Example: row 5 moved to row 9. The edit is written to row 9, the alarms of 9 and
            // then 5 are cancelled, and an alarm is set for the appointment as saved in row 9.
            co_await AlarmHelper::instance().cancelAlarm(*current->id);
        }
        log(QStringLiteral("Existing appointment updated (id=") + QString::number(*appointment.id) + QLatin1Char(')'));
        co_await AlarmHelper::instance().cancelAlarm(id);
    }
    co_await AlarmHelper::instance().setAlarm(appointment);
    if (self) self->closeDialog();
}

QCoro::Task<void> EditEventDialogState::_delete() {
    if (_flowRunning) co_return;
    const QPointer<EditEventDialogState> self(this);
    const FlowGuard flow(this);
    // A new appointment, or one without an id, has no row: the press only closes the dialog.
    if (_appointment && _appointment->id) {
        const qint64 id = *_appointment->id;
        DatabaseHelper& store = DatabaseHelper::instance();
        // A count of 0 means row `id` no longer exists; if the store knows where it moved, that
        // row and its alarm are removed instead.
        if (co_await store.deleteAppointment(id) == 0) {
            // Moved on by the reminder pass while the editor was open: delete it where it is now.
            if (const std::optional<qint64> movedId = store.movedId(id)) {
                co_await store.deleteAppointment(*movedId);
                co_await AlarmHelper::instance().cancelAlarm(*movedId);
            }
        }
        // The original id's alarm is cancelled in every case, whether the row was deleted in place
        // or moved.
        co_await AlarmHelper::instance().cancelAlarm(id);
    }
    if (self) self->closeDialog();
}

QCoro::Task<void> EditEventDialogState::saveFromButton() {
    return runShowingFailure(_save(), QStringLiteral("saved"));
}

QCoro::Task<void> EditEventDialogState::deleteFromButton() {
    return runShowingFailure(_delete(), QStringLiteral("deleted"));
}

QCoro::Task<void> EditEventDialogState::runShowingFailure(QCoro::Task<void> flow, QString action) {
    const QPointer<EditEventDialogState> self(this);
    // An earlier failure message is cleared before the retry starts, so it disappears while the
    // new attempt runs.
    if (!_failureMessage.isEmpty()) {
        _failureMessage.clear();
        emit changed();
    }
    std::exception_ptr failure;
    try {
        co_await std::move(flow);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    reportUncaughtError(failure);
    // The failed flow may have closed the dialog. The error is still reported, but the message is
    // set only if this state still exists. Example: a failed save shows "The appointment could not
    // be saved. " followed by userMessageFor's text.
    if (!self) co_return;
    self->_failureMessage = QStringLiteral("The appointment could not be %1. ").arg(action) + userMessageFor(failure);
    emit self->changed();
}

}  // namespace dayvane
