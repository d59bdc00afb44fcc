// The mutable state of one open event editor, and what its controls do: the repeat labels, the
// date and time pickers, and the save and delete flows.
//
// The state knows nothing about pixels; EditEventDialog draws it and redraws on changed(). The
// dialog widget it belongs to (may be null in tests) is what the flows close when they end and
// what the pickers are shown over.
//
// Thread: the UI thread. Lifetime: a child of its dialog; the flows keep running when the dialog
// is closed (by a press outside it) while they wait, but never touch a state or dialog that is
// gone. Failure: a store or scheduler error ends the flow where it happens and propagates to the
// caller, leaving the dialog open with what the user typed; steps already done stay done. The
// buttons run the flows through saveFromButton()/deleteFromButton(), which keep the failure as
// failureMessage() for the dialog to show (and write its line through reportUncaughtError).
#pragma once

#include "appointment.h"
#include "local_date_time.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

namespace dayvane {

class EditEventDialogState : public QObject {
    Q_OBJECT
public:
    // `date`: the day for a new appointment. `appointment`: the one being edited, or none.
    // The initial time of a new appointment is the current time of day (Clock::now()).
    EditEventDialogState(LocalDateTime date, std::optional<Appointment> appointment, QWidget* dialog = nullptr);

    // --- state (read) ---
    const LocalDateTime& selectedDate() const { return _selectedDate; }
    TimeOfDay selectedTime() const { return _selectedTime; }
    const QString& text() const { return _text; }
    const QString& earlyText() const { return _earlyText; }
    bool hasNotification() const { return _hasNotification; }
    bool bell() const { return _bell; }
    bool music() const { return _music; }
    qint64 repeats() const { return _repeats; }
    bool isRepeatVisible() const { return _isRepeatVisible; }
    bool isNew() const { return !_appointment.has_value(); }

    // --- control actions; each change emits changed() ---
    // The two texts are typed into the dialog's fields; setting them does not emit changed(),
    // the field already shows them.
    void setText(const QString& text) { _text = text; }
    void setEarlyText(const QString& text) { _earlyText = text; }
    void setSelectedDate(LocalDateTime date);
    void setSelectedTime(TimeOfDay time);
    void setRepeats(qint64 code);
    void toggleNotification();
    void toggleRepeatVisible();
    // Switching music (or bell) on switches the other one off; switching off leaves it alone.
    void toggleMusic();
    void toggleBell();

    // The repeat codes offered for the selected date, in display order: 0..6, 8 on the last day
    // of a month, 7. Options, labels and the last-day rule are the repeat table's (repeat_rule.h).
    QList<qint64> repeatOptions() const;
    QString _getRepeatLabel(qint64 code) const { return _getRepeatLabel(code, _selectedDate); }
    bool _isLastDayOfMonth() const { return _isLastDayOfMonth(_selectedDate); }

    static QString _getRepeatLabel(qint64 code, const LocalDateTime& date);
    static QString _getOrdinalSuffix(qint64 n);
    static bool _isLastDayOfMonth(const LocalDateTime& date);
    // "2:37 PM": the time as the time button shows it (US English; formatTime of date_text.h).
    static QString timeText(TimeOfDay time);
    // The early offset the field's text saves as: its whole number of minutes; 0 when the field
    // is empty or does not hold a whole number.
    static qint64 earlyMinutes(const QString& text);

    // The appointment that Save would store now (id of the edited one, or none).
    Appointment buildAppointment() const;

    // Modal date picker (1 January 2000 to 1 January 2100) over the dialog; a picked day becomes
    // _selectedDate at local midnight. Cancel changes nothing.
    QCoro::Task<void> _pickDate();
    // Modal time picker over the dialog; a picked time becomes _selectedTime.
    QCoro::Task<void> _pickTime();
    // The Save button: stores the appointment (insert or update), re-arms its reminder, closes.
    // When the reminder pass moved the edited appointment on meanwhile (a new row), the edit is
    // stored in that row, and the moved date is kept unless the user picked another one; when the
    // appointment is gone, the flow fails and nothing is stored.
    // A blank text only closes. While a save or delete is being awaited, further presses of Save
    // and Delete are ignored (a second insert would store the appointment twice); a flow that
    // fails leaves the dialog open and accepts presses again.
    QCoro::Task<void> _save();
    // The Delete button: deletes the stored appointment and its reminder, closes; where the reminder
    // pass moved it on meanwhile, the moved one. For a new appointment it only closes.
    QCoro::Task<void> _delete();

    // The buttons' flows: _save() or _delete(), with a failure kept for the dialog as
    // failureMessage() (the store's sentence for a storage problem) instead of ending unseen.
    // The message is cleared when the next flow starts.
    QCoro::Task<void> saveFromButton();
    QCoro::Task<void> deleteFromButton();
    const QString& failureMessage() const { return _failureMessage; }

signals:
    void changed();

private:
    // Marks a save or delete flow as running for its lifetime (also when it fails).
    class FlowGuard {
    public:
        explicit FlowGuard(EditEventDialogState* state) : _state(state) { state->_flowRunning = true; }
        ~FlowGuard() {
            if (_state) _state->_flowRunning = false;
        }
        FlowGuard(const FlowGuard&) = delete;
        FlowGuard& operator=(const FlowGuard&) = delete;

    private:
        QPointer<EditEventDialogState> _state;
    };

    void closeDialog();
    QCoro::Task<void> runShowingFailure(QCoro::Task<void> flow, QString action);

    const std::optional<Appointment> _appointment;
    QPointer<QWidget> _dialog;

    LocalDateTime _selectedDate;
    TimeOfDay _selectedTime;
    QString _text;
    QString _earlyText;
    bool _hasNotification = true;
    bool _bell = true;
    bool _music = false;
    qint64 _repeats = 0;
    bool _isRepeatVisible = false;
    bool _flowRunning = false;
    // The row a save inserted before a later step of it failed: Save again updates that row
    // instead of storing the appointment a second time.
    std::optional<qint64> _insertedId;
    QString _failureMessage;
};

}  // namespace dayvane
