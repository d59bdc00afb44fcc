#include "time_picker_dialog.h"

#include "modal_dialog.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

QCoro::Task<std::optional<QTime>> TimePickerDialog::pick(QWidget* over, QTime initial) {
    if (!over) co_return std::nullopt;
    auto result = std::make_shared<std::optional<QTime>>();
    co_await showModalDialog(over, new TimePickerDialog(initial, result));
    co_return *result;
}

TimePickerDialog::TimePickerDialog(QTime initial, std::shared_ptr<std::optional<QTime>> result, QWidget* parent)
    : QWidget(parent), editor_(new QTimeEdit(this)), result_(std::move(result)) {
    setObjectName(QStringLiteral("TimePickerDialog"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);
    layout->setSpacing(12);

    auto* title = new QLabel(QStringLiteral("Select time"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(14);
    title->setFont(titleFont);
    layout->addWidget(title);

    editor_->setObjectName(QStringLiteral("timePickerEdit"));
    editor_->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    editor_->setDisplayFormat(QStringLiteral("h:mm AP"));
    editor_->setTime(QTime(initial.hour(), initial.minute()));
    editor_->setCurrentSection(QDateTimeEdit::HourSection);
    editor_->setWrapping(true);
    QFont editFont = editor_->font();
    editFont.setPixelSize(32);
    editor_->setFont(editFont);
    editor_->setStyleSheet(QStringLiteral("QTimeEdit { color: #1A237E; padding: 4px; }"));
    layout->addWidget(editor_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    cancel->setObjectName(QStringLiteral("timePickerCancel"));
    ok->setObjectName(QStringLiteral("timePickerOk"));
    for (QPushButton* b : {cancel, ok}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { color: #1A237E; padding: 6px 12px; border: none; font-size: 14px; }"));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, [this] { closeModalDialog(this); });
    connect(ok, &QPushButton::clicked, this, [this] {
        const QTime time = editor_->time();
        *result_ = QTime(time.hour(), time.minute());
        closeModalDialog(this);
    });
    setMinimumWidth(260);
}

void TimePickerDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(Qt::white));
    painter.drawRoundedRect(rect(), 8, 8);
}

void TimePickerDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* ok = findChild<QPushButton*>(QStringLiteral("timePickerOk"))) ok->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}
