/*
 * Lets the user pick a time of day in 12-hour form with hour and minute fields and an AM/PM
 * toggle. pick() shows the dialog through the modal layer, waits for it to close, and returns the
 * time only when OK was pressed. The widget and pick() share a heap-held optional, which OK fills
 * and which outlives the widget. Enter, A and P work both on the widget and, through an event
 * filter, inside the two fields.
 */
#include "time_picker_dialog.h"

#include "modal_dialog.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace dayvane {

namespace {

// Minutes with a leading zero ("05").
class MinuteSpinBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    // The field width 2 with '0' padding shows 5 as "05"; 12 and the hour field are unaffected.
    QString textFromValue(int value) const override { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
};

const QString kFieldStyle = QStringLiteral(
    "QSpinBox { color: #1A237E; background: #EEEEF6; border: none; border-radius: 6px; padding: 4px 8px; }"
    "QSpinBox:focus { background: #DCDDF0; }"
    "QSpinBox::up-button, QSpinBox::down-button { width: 0px; border: none; }");
const QString kToggleStyle = QStringLiteral(
    "QPushButton { color: #1A237E; background: transparent; border: 1px solid #9E9E9E; padding: 4px 10px; font-family: 'Roboto'; font-size: 14px; }"
    "QPushButton:checked { background: #DCDDF0; font-weight: bold; }");
const QString kFlatStyle =
    QStringLiteral("QPushButton { color: #1A237E; padding: 6px 12px; border: none; font-family: 'Roboto'; font-size: 14px; background: transparent; }");

}  // namespace

QCoro::Task<std::optional<QTime>> TimePickerDialog::pick(QWidget* over, QTime initial) {
    // Without a parent to cover there is nothing to show it over, so this counts as cancelled.
    if (!over) co_return std::nullopt;
    // Shared so that the value set by OK is still readable here after the modal layer has deleted
    // the widget; Cancel leaves it empty.
    auto result = std::make_shared<std::optional<QTime>>();
    co_await showModalDialog(over, new TimePickerDialog(initial, result));
    co_return *result;
}

TimePickerDialog::TimePickerDialog(QTime initial, std::shared_ptr<std::optional<QTime>> result, QWidget* parent)
    : QWidget(parent), _hour(new QSpinBox(this)), _minute(new MinuteSpinBox(this)), _am(new QPushButton(QStringLiteral("AM"), this)),
      _pm(new QPushButton(QStringLiteral("PM"), this)), _ok(new QPushButton(QStringLiteral("OK"), this)), _result(std::move(result)) {
    setObjectName(QStringLiteral("TimePickerDialog"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 16, 8);
    layout->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("Select time"), this);
    QFont titleFont(QStringLiteral("Roboto"));
    titleFont.setPixelSize(14);
    title->setFont(titleFont);
    layout->addWidget(title);

    QFont fieldFont(QStringLiteral("Roboto"));
    fieldFont.setPixelSize(32);
    _hour->setObjectName(QStringLiteral("timePickerHour"));
    _hour->setRange(1, 12);
    _minute->setObjectName(QStringLiteral("timePickerMinute"));
    _minute->setRange(0, 59);
    for (QSpinBox* field : {_hour, _minute}) {
        field->setFont(fieldFont);
        field->setAlignment(Qt::AlignCenter);
        field->setButtonSymbols(QAbstractSpinBox::NoButtons);
        // Wrapping lets the arrow keys go from 59 to 00 and from 12 to 1 without stopping.
        field->setWrapping(true);
        field->setStyleSheet(kFieldStyle);
        field->setMinimumWidth(72);
        // The filter catches Enter, A and P before the spin box consumes them as text input.
        field->installEventFilter(this);
    }
    auto* colon = new QLabel(QStringLiteral(":"), this);
    colon->setFont(fieldFont);
    colon->setStyleSheet(QStringLiteral("color: #1A237E;"));

    _am->setObjectName(QStringLiteral("timePickerAm"));
    _pm->setObjectName(QStringLiteral("timePickerPm"));
    // A QButtonGroup is exclusive by default, so checking one of AM and PM unchecks the other.
    auto* period = new QButtonGroup(this);
    auto* periodColumn = new QVBoxLayout;
    periodColumn->setSpacing(0);
    for (QPushButton* b : {_am, _pm}) {
        b->setCheckable(true);
        // Kept out of the Tab chain so focus moves only between the two fields; the toggles take
        // the mouse or A and P.
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(kToggleStyle);
        period->addButton(b);
        periodColumn->addWidget(b);
    }

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(_hour);
    row->addWidget(colon);
    row->addWidget(_minute);
    row->addSpacing(8);
    row->addLayout(periodColumn);
    row->addStretch(1);
    layout->addLayout(row);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("timePickerCancel"));
    _ok->setObjectName(QStringLiteral("timePickerOk"));
    for (QPushButton* b : {cancel, _ok}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(kFlatStyle);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, [this] { closeModalDialog(this); });
    connect(_ok, &QPushButton::clicked, this, [this] {
        *_result = time();
        closeModalDialog(this);
    });
    setTime(initial);
    setMinimumWidth(280);
}

QTime TimePickerDialog::time() const {
    // For example, 12 AM gives 0 + 0 = 0:00, 12 PM gives 0 + 12 = 12:00, and 7 PM gives 19:00.
    const int hour12 = _hour->value() % 12;  // 12 AM is 0:00, 12 PM is 12:00
    return QTime(hour12 + (_pm->isChecked() ? 12 : 0), _minute->value());
}

void TimePickerDialog::setTime(QTime time) {
    // The reverse mapping: 0:30 shows as 12:30 AM, and 13:05 as 1:05 PM.
    const int hour12 = time.hour() % 12;
    _hour->setValue(hour12 == 0 ? 12 : hour12);
    _minute->setValue(time.minute());
    (time.hour() < 12 ? _am : _pm)->setChecked(true);
}

void TimePickerDialog::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Start typing into the hour, whatever the modal layer focused first.
    QTimer::singleShot(0, _hour, [hour = _hour] {
        hour->setFocus(Qt::TabFocusReason);
        hour->selectAll();
    });
}

void TimePickerDialog::paintEvent(QPaintEvent*) { paintDialogFrame(this, QColor(Qt::white)); }

bool TimePickerDialog::handleKey(int key) {
    switch (key) {
        case Qt::Key_Return:
        // Enter presses OK, so the time is stored and the dialog closes just as with a click.
        case Qt::Key_Enter: _ok->click(); return true;
        case Qt::Key_A: _am->setChecked(true); return true;
        case Qt::Key_P: _pm->setChecked(true); return true;
        default: return false;
    }
}

void TimePickerDialog::keyPressEvent(QKeyEvent* event) {
    if (handleKey(event->key())) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TimePickerDialog::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the key, so the spin box never sees it; other keys go on to the
    // field.
    if (event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event)->key())) return true;
    return QWidget::eventFilter(watched, event);
}

}  // namespace dayvane
