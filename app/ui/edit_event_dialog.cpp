/*
 * Builds and redraws the appointment editor's widgets from its EditEventDialogState. The
 * constructor lays out a top row (date, time, early-minutes field), the details editor, a hidden
 * scrollable repeat panel, a failure line and six evenly spaced icon buttons. It then wires each
 * control to the state: text edits and toggles call the state directly, while the date, time, save
 * and delete presses start coroutines through runDetached. The state's changed signal lands in
 * refresh, which restyles the buttons from the state's flags and, once the dialog has been shown,
 * rebuilds the repeat rows. showEvent runs the first full refresh and then moves the focus into
 * the details.
 */
#include "edit_event_dialog.h"

#include "accessibility.h"
#include "color_scheme_provider.h"
#include "edit_event_dialog_state.h"
#include "material_icons.h"
#include "modal_dialog.h"
#include "pressable_row.h"
#include "uncaught_errors.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace dayvane {

namespace {

constexpr QRgb kCream = 0xFFFFFEEF;
constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kBlue = 0xFF2196F3;
constexpr QRgb kGrey = 0xFF9E9E9E;
constexpr QRgb kGreen = 0xFF4CAF50;
constexpr QRgb kBlack54 = 0x8A000000;
constexpr QRgb kHalfWhite = 0x80FFFFFF;
constexpr int kTextSize = 14;
constexpr int kIconSize = 24;
constexpr int kRadioSize = 18;
constexpr int kRepeatPanelHeight = 200;

// Formats a colour as a style-sheet rgba() term, passing the alpha in the same 0–255 scale as the
// literal rgba() colours written elsewhere in this file.
QString rgba(QRgb c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

// Sized in pixels rather than points, so the number given is the text height used directly,
// independent of the app's font-size setting.
QFont textFont(int pixelSize = kTextSize) {
    // The shell's family, set explicitly: a style sheet on a label would otherwise drop the
    // inherited one.
    QFont f(QStringLiteral("Roboto"));
    f.setPixelSize(pixelSize);
    return f;
}

// A flat button showing a blue icon and a black text side by side (the date and time buttons).
QPushButton* iconTextButton(char16_t icon, const QString& name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(textFont());
    button->setIcon(material_icons::icon(icon, QColor::fromRgba(kBlue), 18));
    button->setIconSize(QSize(18, 18));
    // text-align: left keeps the label next to the icon. The hover and pressed backgrounds are the
    // same translucent blue at two strengths (alpha 20 and 50 out of 255).
    button->setStyleSheet(QStringLiteral("QPushButton { color: black; border: none; border-radius: 4px; background: transparent;"
                                         " padding: 6px 8px; text-align: left; }"
                                         "QPushButton:hover { background: rgba(33, 150, 243, 20); }"
                                         "QPushButton:pressed { background: rgba(33, 150, 243, 50); }"));
    return button;
}

// The button gets no glyph here: its text and colour come from setIcon, which only refresh calls.
// A button made here is therefore blank until the dialog's first refresh.
QToolButton* iconButton(const QString& name, const QString& accessibleName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    accessibility::setRole(button, QAccessible::Button);
    button->setAccessibleName(accessibleName);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(material_icons::font(kIconSize));
    button->setFixedSize(40, 40);
    return button;
}

// The whole style sheet is replaced on each call, and refresh calls this for every button each
// time. The 20px radius is half of the 40-pixel button, so the hover and pressed backgrounds are
// circles.
void setIcon(QToolButton* button, char16_t icon, QRgb color) {
    button->setText(material_icons::glyph(icon));
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 20px; background: transparent; }"
                                         "QToolButton:hover { background: rgba(0, 0, 0, 15); }"
                                         "QToolButton:pressed { background: rgba(0, 0, 0, 30); }")
                              .arg(rgba(color)));
}

}  // namespace

// Members are initialised in declaration order: _appointment is copied from `appointment` before
// the state receives it by move. The state gets this widget as its QObject parent, so it is
// deleted together with the dialog.
EditEventDialog::EditEventDialog(LocalDateTime date, std::optional<Appointment> appointment, QWidget* parent)
    : QWidget(parent), _date(date), _appointment(appointment),
      _state(new EditEventDialogState(date, std::move(appointment), this)) {
    setObjectName(QStringLiteral("EditEventDialog"));
    accessibility::install();
    accessibility::setRole(this, QAccessible::Dialog);
    // The presence of an appointment decides the name: editing an existing one versus creating a
    // new one.
    setAccessibleName(_appointment ? QStringLiteral("Edit appointment") : QStringLiteral("New appointment"));
    setFont(textFont());
    // Read by the modal layer: this dialog keeps 16 from the window's edges, not the default.
    setProperty("modalInset", kWindowInset);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    // Top row: date, time, the early offset.
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    _dateButton = iconTextButton(material_icons::calendarToday, QStringLiteral("dateButton"), this);
    _timeButton = iconTextButton(material_icons::accessTime, QStringLiteral("timeButton"), this);
    top->addWidget(_dateButton);
    top->addWidget(_timeButton);
    // The stretch pushes the bird and the early field to the right end of the row, with date and
    // time left.
    top->addStretch(1);
    auto* bird = new QLabel(QStringLiteral("🐦"), this);
    bird->setFont(textFont(20));
    top->addWidget(bird);
    // For a new appointment, or one whose early offset is 0 or less, the state's text is empty, so
    // the placeholder "0" shows.
    _earlyField = new QLineEdit(_state->earlyText(), this);
    _earlyField->setObjectName(QStringLiteral("earlyField"));
    _earlyField->setFixedWidth(40);
    _earlyField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    _earlyField->setPlaceholderText(QStringLiteral("0"));
    // Three characters cap the offset at 999 minutes. The digits-only hint guides input methods
    // but does not validate, and earlyMinutes counts any text that is not a base-10 integer as 0.
    _earlyField->setMaxLength(3);
    _earlyField->setInputMethodHints(Qt::ImhDigitsOnly);
    _earlyField->setFont(textFont());
    _earlyField->setAccessibleName(QStringLiteral("Remind early, minutes"));
    _earlyField->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid %1; background: transparent;"
                                              " color: black; padding: 2px 0px; }"
                                              "QLineEdit:focus { border-bottom: 2px solid %2; }")
                                   .arg(rgba(kBlack54), rgba(kBlue)));
    top->addWidget(_earlyField);
    layout->addLayout(top);

    // The details.
    _details = new QPlainTextEdit(this);
    _details->setObjectName(QStringLiteral("detailsField"));
    // Filled before the textChanged connection below, so loading the stored text does not write
    // back into the state. The cursor is then put after the text.
    _details->setPlainText(_state->text());
    _details->moveCursor(QTextCursor::End);
    _details->setPlaceholderText(QStringLiteral("Enter details here..."));
    _details->setFrameShape(QFrame::NoFrame);
    _details->setFont(textFont());
    _details->setTabChangesFocus(true);
    _details->setAccessibleName(QStringLiteral("Details"));
    _details->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: black; }"));
    layout->addWidget(_details, 1);

    // The repeat options, shown on demand.
    _repeatPanel = new QScrollArea(this);
    _repeatPanel->setObjectName(QStringLiteral("repeatPanel"));
    _repeatPanel->setFixedHeight(kRepeatPanelHeight);
    _repeatPanel->setFrameShape(QFrame::NoFrame);
    _repeatPanel->setFocusPolicy(Qt::NoFocus);  // its options take the focus, not the panel
    _repeatPanel->setAccessibleName(QStringLiteral("Repeat"));
    // The list is stretched to the viewport's width. The scroll bar is always on, so the rows'
    // width does not change with whether they overflow the fixed 200-pixel height.
    _repeatPanel->setWidgetResizable(true);
    _repeatPanel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _repeatPanel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _repeatPanel->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; }").arg(rgba(kHalfWhite)));
    // Created without a parent: setWidget below reparents it into the scroll area, which then owns
    // it.
    _repeatList = new QWidget;
    _repeatList->setObjectName(QStringLiteral("repeatList"));
    _repeatList->setStyleSheet(QStringLiteral("#repeatList { background: transparent; }"));
    _repeatLayout = new QVBoxLayout(_repeatList);
    _repeatLayout->setContentsMargins(4, 4, 4, 4);
    _repeatLayout->setSpacing(0);
    _repeatPanel->setWidget(_repeatList);
    // Without its own fill, the viewport lets the panel's half-white background show behind the
    // rows.
    _repeatPanel->viewport()->setAutoFillBackground(false);
    _repeatPanel->setVisible(false);
    layout->addWidget(_repeatPanel);

    // What went wrong in the last save or delete; the typed text stays in the fields above.
    _failureLabel = new QLabel(this);
    _failureLabel->setObjectName(QStringLiteral("failureLabel"));
    _failureLabel->setWordWrap(true);
    _failureLabel->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(kRed)));
    _failureLabel->setVisible(false);
    // The alert role makes assistive technology announce the message when it appears.
    accessibility::setRole(_failureLabel, QAccessible::AlertMessage);
    layout->addWidget(_failureLabel);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(rgba(kGrey)));
    layout->addWidget(divider);

    // The actions, spaced evenly.
    auto* actions = new QHBoxLayout;
    _deleteButton = iconButton(QStringLiteral("deleteButton"), QStringLiteral("Delete"), this);
    _notificationButton = iconButton(QStringLiteral("notificationButton"), QStringLiteral("Notification"), this);
    _repeatButton = iconButton(QStringLiteral("repeatButton"), QStringLiteral("Repeat"), this);
    _musicButton = iconButton(QStringLiteral("musicButton"), QStringLiteral("Sound"), this);
    _bellButton = iconButton(QStringLiteral("bellButton"), QStringLiteral("Bell"), this);
    _saveButton = iconButton(QStringLiteral("saveButton"), QStringLiteral("Save"), this);
    // The seven stretches share the space equally: one before each button and one after the last.
    // The gaps between buttons and at both edges are therefore all the same.
    actions->addStretch(1);
    for (QToolButton* b : {_deleteButton, _notificationButton, _repeatButton, _musicButton, _bellButton, _saveButton}) {
        actions->addWidget(b);
        actions->addStretch(1);
    }
    layout->addLayout(actions);

    // All connections come after every field holds its first value, so the constructor's own fills
    // call nothing in the state.
    connect(_dateButton, &QPushButton::clicked, this, [this] { runDetached(_state->_pickDate()); });
    connect(_timeButton, &QPushButton::clicked, this, [this] { runDetached(_state->_pickTime()); });
    connect(_earlyField, &QLineEdit::textChanged, this, [this](const QString& text) { _state->setEarlyText(text); });
    // Each keystroke copies the whole details text into the state.
    connect(_details, &QPlainTextEdit::textChanged, this, [this] { _state->setText(_details->toPlainText()); });
    connect(_deleteButton, &QToolButton::clicked, this, [this] { runDetached(_state->deleteFromButton()); });
    // The toggles call state slots directly. Each slot flips its flag and emits changed, which
    // reaches refresh through the connection below.
    connect(_notificationButton, &QToolButton::clicked, _state, &EditEventDialogState::toggleNotification);
    connect(_repeatButton, &QToolButton::clicked, _state, &EditEventDialogState::toggleRepeatVisible);
    connect(_musicButton, &QToolButton::clicked, _state, &EditEventDialogState::toggleMusic);
    connect(_bellButton, &QToolButton::clicked, _state, &EditEventDialogState::toggleBell);
    connect(_saveButton, &QToolButton::clicked, this, [this] { runDetached(_state->saveFromButton()); });
    connect(_state, &EditEventDialogState::changed, this, &EditEventDialog::refresh);
    // Return is the main-keyboard key and Enter the keypad one, so both count. The shortcut fires
    // only while focus is inside this dialog. click() emits clicked, so the save runs the same
    // path as a mouse press, including the failure message.
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* save = new QShortcut(keys, this);
        save->setContext(Qt::WidgetWithChildrenShortcut);
        connect(save, &QShortcut::activated, _saveButton, &QToolButton::click);
    }
}

EditEventDialog::~EditEventDialog() = default;

QSize EditEventDialog::sizeHint() const {
    // Example: a parent 360 wide gives 328. A parent 300 wide gives 268, which is raised to the
    // 280 floor. Without a parent the width is 480.
    const int width = parentWidget() ? parentWidget()->width() - 2 * kWindowInset : 480;
    return QSize(std::max(width, 280), kContentHeight);
}

void EditEventDialog::colorSchemeChanged() { refresh(); }

// The cream frame is drawn on every paint regardless of the colour scheme.
void EditEventDialog::paintEvent(QPaintEvent*) { paintDialogFrame(this, QColor::fromRgba(kCream)); }

void EditEventDialog::keyPressEvent(QKeyEvent* event) {
    // Enter on a focused button presses it (Space already does); other keys go to the modal layer.
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    // Only a plain Enter is taken here, and only for buttons inside this dialog. Ctrl+Enter is
    // left to the save shortcut; keys a focused child consumes itself, such as Enter in the
    // details, never get here.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier &&
        button && isAncestorOf(button)) {
        event->accept();
        button->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void EditEventDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // _shown makes the full refresh and the focus move happen on the first show only, not when the
    // dialog is shown again.
    if (!_shown) {
        _shown = true;
        // With _shown now true, this refresh also builds the repeat rows, which look up the colour
        // scheme through the now-placed dialog.
        refresh();
        // Typing starts in the details, whatever the modal layer focused first.
        QTimer::singleShot(0, _details, [field = _details] { field->setFocus(Qt::OtherFocusReason); });
    }
}

QWidget* EditEventDialog::_buildRadioOption(qint64 code) {
    const bool selected = code == _state->repeats();
    const QRgb iconColor = selected ? ColorSchemeProvider::of(this).colorScheme->primaryText : kBlack54;

    // The press captures the state and the code, not the row. setRepeats emits changed, so refresh
    // destroys this very row while its press is still being handled; that is why refresh hides it
    // and deletes it later.
    auto* row = new PressableRow([state = _state, code] { state->setRepeats(code); }, _repeatList);
    row->setObjectName(QStringLiteral("repeatOption%1").arg(code));
    row->setPressOnEnter(true);
    // refresh reads this property to find which option had the focus before the rows are rebuilt.
    row->setProperty("repeatCode", code);
    accessibility::setRole(row, QAccessible::RadioButton);
    accessibility::setChecked(row, selected);
    row->setAccessibleName(_state->_getRepeatLabel(code));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(12);
    auto* icon = new QLabel(
        material_icons::glyph(selected ? material_icons::radioButtonChecked : material_icons::radioButtonUnchecked), row);
    icon->setObjectName(QStringLiteral("radioIcon"));
    icon->setFont(material_icons::font(kRadioSize));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(iconColor)));
    icon->setProperty("selected", selected);
    auto* label = new QLabel(_state->_getRepeatLabel(code), row);
    label->setObjectName(QStringLiteral("radioLabel"));
    label->setFont(textFont());
    label->setStyleSheet(QStringLiteral("color: black;"));
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    return row;
}

void EditEventDialog::refresh() {
    const EditEventDialogState& s = *_state;
    const LocalDateTime& date = s.selectedDate();
    // Month, day and year in that order, with no zero padding on single-digit months or days.
    _dateButton->setText(QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year()));
    _timeButton->setText(EditEventDialogState::timeText(s.selectedTime()));
    accessibility::setName(_dateButton, QStringLiteral("Date, ") + _dateButton->text());
    accessibility::setName(_timeButton, QStringLiteral("Time, ") + _timeButton->text());
    accessibility::setChecked(_notificationButton, s.hasNotification());
    // A repeat code above 0 counts as repeating, here and in the icon choice below; 0 is no
    // repeat.
    accessibility::setChecked(_repeatButton, s.repeats() > 0);
    accessibility::setExpanded(_repeatButton, s.isRepeatVisible());
    accessibility::setChecked(_musicButton, s.music());
    accessibility::setChecked(_bellButton, s.bell());

    setIcon(_deleteButton, material_icons::deleteOutline, kRed);
    setIcon(_notificationButton,
            s.hasNotification() ? material_icons::chatBubble : material_icons::chatBubbleOutline,
            s.hasNotification() ? kBlue : kGrey);
    setIcon(_repeatButton, s.repeats() > 0 ? material_icons::repeatOn : material_icons::repeat,
            s.repeats() > 0 ? kBlue : kGrey);
    setIcon(_musicButton, s.music() ? material_icons::musicNote : material_icons::musicOff, s.music() ? kBlue : kGrey);
    setIcon(_bellButton, s.bell() ? material_icons::notificationsActive : material_icons::notificationsOff,
            s.bell() ? kBlue : kGrey);
    setIcon(_saveButton, material_icons::check, kGreen);

    _repeatPanel->setVisible(s.isRepeatVisible());
    _failureLabel->setText(s.failureMessage());
    _failureLabel->setVisible(!s.failureMessage().isEmpty());
    accessibility::setName(_failureLabel, s.failureMessage());
    if (!_shown) return;  // the options need the colour scheme, found once the dialog is placed
    // Scroll position and the focused row's code are saved before the rows are destroyed, because
    // destroying the focused row moves the focus away. Example: the keyboard selects option 3; its
    // row is destroyed, and the new row with repeatCode 3 gets the focus back.
    const int scroll = _repeatPanel->verticalScrollBar()->value();
    QWidget* focused = QApplication::focusWidget();
    const QVariant focusedCode = focused && _repeatList->isAncestorOf(focused) ? focused->property("repeatCode") : QVariant();
    // The trailing stretch from the last rebuild also comes out here: it has no widget, so only
    // its item is deleted.
    while (QLayoutItem* item = _repeatLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The row may be the one whose press got us here: drop it from view now, free it later.
            w->hide();
            // Detaching at once removes the row from the list's children now, though the object
            // itself lives until the event loop deletes it.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // The options follow the details in the Tab order, before the buttons.
    QWidget* previous = _details;
    for (qint64 code : s.repeatOptions()) {
        QWidget* row = _buildRadioOption(code);
        _repeatLayout->addWidget(row);
        row->show();
        // Chaining from the details puts each row after the previous one, so Tab goes details,
        // options, then the buttons.
        QWidget::setTabOrder(previous, row);
        previous = row;
        if (focusedCode.isValid() && focusedCode.toLongLong() == code) row->setFocus(Qt::OtherFocusReason);
    }
    // When the options are fewer than fill the panel's height, the stretch keeps them at the top.
    _repeatLayout->addStretch(1);
    _repeatPanel->verticalScrollBar()->setValue(scroll);
}

}  // namespace dayvane
