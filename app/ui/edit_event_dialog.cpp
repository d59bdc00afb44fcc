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

QString rgba(QRgb c) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).arg(qAlpha(c));
}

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
    button->setStyleSheet(QStringLiteral("QPushButton { color: black; border: none; border-radius: 4px; background: transparent;"
                                         " padding: 6px 8px; text-align: left; }"
                                         "QPushButton:hover { background: rgba(33, 150, 243, 20); }"
                                         "QPushButton:pressed { background: rgba(33, 150, 243, 50); }"));
    return button;
}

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

void setIcon(QToolButton* button, char16_t icon, QRgb color) {
    button->setText(material_icons::glyph(icon));
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: 20px; background: transparent; }"
                                         "QToolButton:hover { background: rgba(0, 0, 0, 15); }"
                                         "QToolButton:pressed { background: rgba(0, 0, 0, 30); }")
                              .arg(rgba(color)));
}

}  // namespace

EditEventDialog::EditEventDialog(LocalDateTime date, std::optional<Appointment> appointment, QWidget* parent)
    : QWidget(parent), date_(date), appointment_(appointment),
      state_(new _EditEventDialogState(date, std::move(appointment), this)) {
    setObjectName(QStringLiteral("EditEventDialog"));
    accessibility::install();
    accessibility::setRole(this, QAccessible::Dialog);
    setAccessibleName(appointment_ ? QStringLiteral("Edit appointment") : QStringLiteral("New appointment"));
    setFont(textFont());
    // Read by the modal layer: this dialog keeps 16 from the window's edges, not the default.
    setProperty("modalInset", kWindowInset);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);

    // Top row: date, time, the early offset.
    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    dateButton_ = iconTextButton(material_icons::calendarToday, QStringLiteral("dateButton"), this);
    timeButton_ = iconTextButton(material_icons::accessTime, QStringLiteral("timeButton"), this);
    top->addWidget(dateButton_);
    top->addWidget(timeButton_);
    top->addStretch(1);
    auto* bird = new QLabel(QStringLiteral("🐦"), this);
    bird->setFont(textFont(20));
    top->addWidget(bird);
    earlyField_ = new QLineEdit(state_->earlyText(), this);
    earlyField_->setObjectName(QStringLiteral("earlyField"));
    earlyField_->setFixedWidth(40);
    earlyField_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    earlyField_->setPlaceholderText(QStringLiteral("0"));
    earlyField_->setMaxLength(3);
    earlyField_->setInputMethodHints(Qt::ImhDigitsOnly);
    earlyField_->setFont(textFont());
    earlyField_->setAccessibleName(QStringLiteral("Remind early, minutes"));
    earlyField_->setStyleSheet(QStringLiteral("QLineEdit { border: none; border-bottom: 1px solid %1; background: transparent;"
                                              " color: black; padding: 2px 0px; }"
                                              "QLineEdit:focus { border-bottom: 2px solid %2; }")
                                   .arg(rgba(kBlack54), rgba(kBlue)));
    top->addWidget(earlyField_);
    layout->addLayout(top);

    // The details.
    details_ = new QPlainTextEdit(this);
    details_->setObjectName(QStringLiteral("detailsField"));
    details_->setPlainText(state_->text());
    details_->moveCursor(QTextCursor::End);
    details_->setPlaceholderText(QStringLiteral("Enter details here..."));
    details_->setFrameShape(QFrame::NoFrame);
    details_->setFont(textFont());
    details_->setTabChangesFocus(true);
    details_->setAccessibleName(QStringLiteral("Details"));
    details_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: black; }"));
    layout->addWidget(details_, 1);

    // The repeat options, shown on demand.
    repeatPanel_ = new QScrollArea(this);
    repeatPanel_->setObjectName(QStringLiteral("repeatPanel"));
    repeatPanel_->setFixedHeight(kRepeatPanelHeight);
    repeatPanel_->setFrameShape(QFrame::NoFrame);
    repeatPanel_->setFocusPolicy(Qt::NoFocus);  // its options take the focus, not the panel
    repeatPanel_->setAccessibleName(QStringLiteral("Repeat"));
    repeatPanel_->setWidgetResizable(true);
    repeatPanel_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    repeatPanel_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    repeatPanel_->setStyleSheet(QStringLiteral("QScrollArea { background: %1; border: none; }").arg(rgba(kHalfWhite)));
    repeatList_ = new QWidget;
    repeatList_->setObjectName(QStringLiteral("repeatList"));
    repeatList_->setStyleSheet(QStringLiteral("#repeatList { background: transparent; }"));
    repeatLayout_ = new QVBoxLayout(repeatList_);
    repeatLayout_->setContentsMargins(4, 4, 4, 4);
    repeatLayout_->setSpacing(0);
    repeatPanel_->setWidget(repeatList_);
    repeatPanel_->viewport()->setAutoFillBackground(false);
    repeatPanel_->setVisible(false);
    layout->addWidget(repeatPanel_);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(rgba(kGrey)));
    layout->addWidget(divider);

    // The actions, spaced evenly.
    auto* actions = new QHBoxLayout;
    deleteButton_ = iconButton(QStringLiteral("deleteButton"), QStringLiteral("Delete"), this);
    notificationButton_ = iconButton(QStringLiteral("notificationButton"), QStringLiteral("Notification"), this);
    repeatButton_ = iconButton(QStringLiteral("repeatButton"), QStringLiteral("Repeat"), this);
    musicButton_ = iconButton(QStringLiteral("musicButton"), QStringLiteral("Sound"), this);
    bellButton_ = iconButton(QStringLiteral("bellButton"), QStringLiteral("Bell"), this);
    saveButton_ = iconButton(QStringLiteral("saveButton"), QStringLiteral("Save"), this);
    actions->addStretch(1);
    for (QToolButton* b : {deleteButton_, notificationButton_, repeatButton_, musicButton_, bellButton_, saveButton_}) {
        actions->addWidget(b);
        actions->addStretch(1);
    }
    layout->addLayout(actions);

    connect(dateButton_, &QPushButton::clicked, this, [this] { runDetached(state_->_pickDate()); });
    connect(timeButton_, &QPushButton::clicked, this, [this] { runDetached(state_->_pickTime()); });
    connect(earlyField_, &QLineEdit::textChanged, this, [this](const QString& text) { state_->setEarlyText(text); });
    connect(details_, &QPlainTextEdit::textChanged, this, [this] { state_->setText(details_->toPlainText()); });
    connect(deleteButton_, &QToolButton::clicked, this, [this] { runDetached(state_->_delete()); });
    connect(notificationButton_, &QToolButton::clicked, state_, &_EditEventDialogState::toggleNotification);
    connect(repeatButton_, &QToolButton::clicked, state_, &_EditEventDialogState::toggleRepeatVisible);
    connect(musicButton_, &QToolButton::clicked, state_, &_EditEventDialogState::toggleMusic);
    connect(bellButton_, &QToolButton::clicked, state_, &_EditEventDialogState::toggleBell);
    connect(saveButton_, &QToolButton::clicked, this, [this] { runDetached(state_->_save()); });
    connect(state_, &_EditEventDialogState::changed, this, &EditEventDialog::refresh);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto* save = new QShortcut(keys, this);
        save->setContext(Qt::WidgetWithChildrenShortcut);
        connect(save, &QShortcut::activated, saveButton_, &QToolButton::click);
    }
}

EditEventDialog::~EditEventDialog() = default;

QSize EditEventDialog::sizeHint() const {
    const int width = parentWidget() ? parentWidget()->width() - 2 * kWindowInset : 480;
    return QSize(std::max(width, 280), kContentHeight);
}

void EditEventDialog::colorSchemeChanged() { refresh(); }

void EditEventDialog::paintEvent(QPaintEvent*) { paintDialogFrame(this, QColor::fromRgba(kCream)); }

void EditEventDialog::keyPressEvent(QKeyEvent* event) {
    // Enter on a focused button presses it (Space already does); other keys go to the modal layer.
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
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
    if (!shown_) {
        shown_ = true;
        refresh();
        // Typing starts in the details, whatever the modal layer focused first.
        QTimer::singleShot(0, details_, [field = details_] { field->setFocus(Qt::OtherFocusReason); });
    }
}

QWidget* EditEventDialog::_buildRadioOption(qint64 code) {
    const bool selected = code == state_->repeats();
    const QRgb iconColor = selected ? ColorSchemeProvider::of(this).colorScheme->primaryText : kBlack54;

    auto* row = new PressableRow([state = state_, code] { state->setRepeats(code); }, repeatList_);
    row->setObjectName(QStringLiteral("repeatOption%1").arg(code));
    row->setPressOnEnter(true);
    row->setProperty("repeatCode", code);
    accessibility::setRole(row, QAccessible::RadioButton);
    accessibility::setChecked(row, selected);
    row->setAccessibleName(state_->_getRepeatLabel(code));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(12);
    auto* icon = new QLabel(
        material_icons::glyph(selected ? material_icons::radioButtonChecked : material_icons::radioButtonUnchecked), row);
    icon->setObjectName(QStringLiteral("radioIcon"));
    icon->setFont(material_icons::font(kRadioSize));
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(rgba(iconColor)));
    icon->setProperty("selected", selected);
    auto* label = new QLabel(state_->_getRepeatLabel(code), row);
    label->setObjectName(QStringLiteral("radioLabel"));
    label->setFont(textFont());
    label->setStyleSheet(QStringLiteral("color: black;"));
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    return row;
}

void EditEventDialog::refresh() {
    const _EditEventDialogState& s = *state_;
    const LocalDateTime& date = s.selectedDate();
    dateButton_->setText(QStringLiteral("%1/%2/%3").arg(date.month()).arg(date.day()).arg(date.year()));
    timeButton_->setText(_EditEventDialogState::timeText(s.selectedTime()));
    accessibility::setName(dateButton_, QStringLiteral("Date, ") + dateButton_->text());
    accessibility::setName(timeButton_, QStringLiteral("Time, ") + timeButton_->text());
    accessibility::setChecked(notificationButton_, s.hasNotification());
    accessibility::setChecked(repeatButton_, s.repeats() > 0);
    accessibility::setExpanded(repeatButton_, s.isRepeatVisible());
    accessibility::setChecked(musicButton_, s.music());
    accessibility::setChecked(bellButton_, s.bell());

    setIcon(deleteButton_, material_icons::deleteOutline, kRed);
    setIcon(notificationButton_,
            s.hasNotification() ? material_icons::chatBubble : material_icons::chatBubbleOutline,
            s.hasNotification() ? kBlue : kGrey);
    setIcon(repeatButton_, s.repeats() > 0 ? material_icons::repeatOn : material_icons::repeat,
            s.repeats() > 0 ? kBlue : kGrey);
    setIcon(musicButton_, s.music() ? material_icons::musicNote : material_icons::musicOff, s.music() ? kBlue : kGrey);
    setIcon(bellButton_, s.bell() ? material_icons::notificationsActive : material_icons::notificationsOff,
            s.bell() ? kBlue : kGrey);
    setIcon(saveButton_, material_icons::check, kGreen);

    repeatPanel_->setVisible(s.isRepeatVisible());
    if (!shown_) return;  // the options need the colour scheme, found once the dialog is placed
    const int scroll = repeatPanel_->verticalScrollBar()->value();
    QWidget* focused = QApplication::focusWidget();
    const QVariant focusedCode = focused && repeatList_->isAncestorOf(focused) ? focused->property("repeatCode") : QVariant();
    while (QLayoutItem* item = repeatLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The row may be the one whose press got us here: drop it from view now, free it later.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // The options follow the details in the Tab order, before the buttons.
    QWidget* previous = details_;
    for (qint64 code : s.repeatOptions()) {
        QWidget* row = _buildRadioOption(code);
        repeatLayout_->addWidget(row);
        row->show();
        QWidget::setTabOrder(previous, row);
        previous = row;
        if (focusedCode.isValid() && focusedCode.toLongLong() == code) row->setFocus(Qt::OtherFocusReason);
    }
    repeatLayout_->addStretch(1);
    repeatPanel_->verticalScrollBar()->setValue(scroll);
}
