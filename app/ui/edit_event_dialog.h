// The editor for one appointment: create, change or delete it.
//
// The home page shows it with showModalDialog(page, new EditEventDialog(date, appointment)) and
// awaits its closing. `date` is the day for a new appointment; when `appointment` is given it is
// edited and `date` is not used.
//
// The widget only draws its EditEventDialogState and forwards the controls to it; the state
// holds the values and runs the pickers and the save and delete flows. The frame is cream with
// rounded corners whatever the theme, 400 high and 16 from the window's edges; its texts are 14
// high whatever the app's font size. The selected repeat option takes the theme's primaryText.
//
// Keyboard: Tab and Shift+Tab go through date, time, early offset, details (Tab there moves on, it
// types no tab), the repeat options while shown, and the six buttons; Enter or Space presses the
// focused button or option, Ctrl+Enter saves from anywhere, Escape closes (the modal layer). The
// buttons read to assistive technology as "Delete", "Notification", "Repeat", "Sound", "Bell" and
// "Save", the toggles with their checked state; the date and time buttons name their values.
//
// Thread: the UI thread. Ownership: the modal dialog layer owns the widget once shown.
#pragma once

#include "appointment.h"
#include "local_date_time.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace dayvane {

class EditEventDialogState;

class EditEventDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWindowInset = 16;
    static constexpr int kContentHeight = 400;

    EditEventDialog(LocalDateTime date, std::optional<Appointment> appointment, QWidget* parent = nullptr);
    ~EditEventDialog() override;

    const LocalDateTime& date() const { return _date; }
    const std::optional<Appointment>& appointment() const { return _appointment; }
    EditEventDialogState& state() const { return *_state; }

    // As wide as the window minus the insets, 400 high.
    QSize sizeHint() const override;

public slots:
    // A new colour scheme was published: redraw the repeat options in it.
    void colorSchemeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // One row of the repeat panel: the radio icon (filled in primaryText when selected, else an
    // empty one in black at 54%) and the option's label. A press selects the code.
    QWidget* _buildRadioOption(qint64 code);
    void refresh();

    const LocalDateTime _date;
    const std::optional<Appointment> _appointment;
    EditEventDialogState* _state;

    QPushButton* _dateButton;
    QPushButton* _timeButton;
    QLineEdit* _earlyField;
    QPlainTextEdit* _details;
    QScrollArea* _repeatPanel;
    QWidget* _repeatList;
    QVBoxLayout* _repeatLayout;
    QToolButton* _deleteButton;
    QToolButton* _notificationButton;
    QToolButton* _repeatButton;
    QToolButton* _musicButton;
    QToolButton* _bellButton;
    QToolButton* _saveButton;
    QLabel* _failureLabel;
    bool _shown = false;
};

}  // namespace dayvane
