// The settings dialog, which doubles as the about box: font size, colour theme, version and the
// maker's website.
//
// The home page shows it with showModalDialog(page, new SettingsDialog(fontSize, setter)) and does
// not wait for it. `onFontSizeChanged` is the shell's font-size setter; it is called, not awaited,
// on every slider change and on OK. The dialog draws itself in the scheme in force (background
// dialogBackground, texts dialogText, controls primaryText) and is rebuilt when a new scheme is
// published; its own text sizes are fixed. The logic lives in SettingsDialogState.
//
// Two check boxes, "Keep reminding when the window is closed" and "Start at login", apply at once
// (background_settings.h).
//
// The Sync section (offered when the app has a sync account service): server address, user name,
// password (never shown), "Find calendars", the calendar to sync with, "Save account", "Remove
// account", "Sync now", the scheduler's state in words and a line for what the buttons did.
//
// Keyboard: the slider takes the arrows; the theme options are one stop in the Tab chain (the
// selected one), where the arrows move to and choose the neighbouring option; the check boxes
// toggle on Space; the calendar file
// entries and the link open on Space or Enter; the sync fields and buttons are Tab stops, Enter in a
// sync field finds the calendars, Space or Enter presses a sync button; Enter anywhere else is OK. Assistive technology reads the slider as "Font size"
// with the size as its value, the options as radio buttons, the link as a link.
//
// Thread: the UI thread. Ownership: the modal dialog layer owns the widget once shown.
#pragma once

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace dayvane {

class SettingsDialogState;

class SettingsDialog : public QWidget {
    Q_OBJECT
public:
    SettingsDialog(double fontSize, std::function<void(double)> onFontSizeChanged, QWidget* parent = nullptr);
    ~SettingsDialog() override;

    // The font size the dialog was opened with.
    double fontSize() const { return _fontSize; }
    SettingsDialogState& state() const { return *_state; }

    // Called after an import added appointments (the home page refreshes through it).
    void setOnAppointmentsChanged(std::function<void()> callback);
    // Asks the user for a calendar file: the toolkit's file dialog filtered to *.ics unless
    // replaced (tests). Returns the path, or an empty string when the user cancels.
    using CalendarFileChooser = std::function<QString(QWidget* parent, bool forExport)>;
    void setCalendarFileChooser(CalendarFileChooser chooser) { _chooseCalendarFile = std::move(chooser); }
    QSize sizeHint() const override;

public slots:
    // A new colour scheme was published (also after a font-size change): redraw in it.
    void colorSchemeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    // Up/Down/Left/Right on a theme option choose and focus its neighbour; false for other keys.
    bool moveBetweenThemeOptions(QKeyEvent* event);
    void buildSyncSection(QVBoxLayout* layout);
    void fillSyncFields();
    // Shows the value bubble over the slider's handle while the slider is held, else hides it.
    void placeValueBubble();

    const double _fontSize;
    SettingsDialogState* _state;
    QScrollArea* _scroll;
    QWidget* _content;
    QLabel* _fontSizeLine;
    QSlider* _slider;
    QLabel* _sliderValueLabel;
    QLabel* _themeHeading;
    std::array<QWidget*, 3> _themeRows{};
    std::array<QLabel*, 3> _themeRadios{};
    std::array<QLabel*, 3> _themeLabels{};
    QCheckBox* _keepReminding;
    QCheckBox* _startAtLogin;
    QLabel* _backgroundMessage;
    QWidget* _importRow;
    QWidget* _exportRow;
    QLabel* _importLabel;
    QLabel* _exportLabel;
    QLabel* _calendarFileMessage;
    QWidget* _importProgressRow;  // a bar and Cancel, while a large or slow import runs
    QProgressBar* _importProgress;
    CalendarFileChooser _chooseCalendarFile;
    QWidget* _syncSection;
    QLabel* _syncHeading;
    QList<QLabel*> _syncFieldLabels;
    QLineEdit* _serverAddress;
    QLineEdit* _userName;
    QLineEdit* _password;
    QComboBox* _calendarChoice;
    QList<QPushButton*> _syncButtons;  // find, save, remove, sync now
    QLabel* _syncState;
    QLabel* _syncMessage;
    QLabel* _version;
    QLabel* _link;
    QPushButton* _okButton;
    bool _shown = false;
};

}  // namespace dayvane
