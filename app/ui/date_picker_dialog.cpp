/*
 * pick shows the dialog modally and reads the answer from a slot it shares with the dialog. Cancel
 * leaves the slot empty. OK, a double click on a day or Return fills it before closing. The header
 * label follows the calendar's selection in a fixed US format.
 */
#include "date_picker_dialog.h"

#include "modal_dialog.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace dayvane {

namespace {
constexpr QRgb kSurface = 0xFFFFFFFF;
}  // namespace

QCoro::Task<std::optional<QDate>> DatePickerDialog::pick(QWidget* over, QDate initial, QDate first, QDate last) {
    if (!over) co_return std::nullopt;
    // The result lives in a shared slot held by both, because the dialog may already be deleted
    // when the await resumes.
    auto result = std::make_shared<std::optional<QDate>>();
    co_await showModalDialog(over, new DatePickerDialog(initial, first, last, result));
    co_return *result;
}

DatePickerDialog::DatePickerDialog(QDate initial, QDate first, QDate last,
                                   std::shared_ptr<std::optional<QDate>> result, QWidget* parent)
    : QWidget(parent), _calendar(new QCalendarWidget(this)), _header(new QLabel(this)), _result(std::move(result)) {
    setObjectName(QStringLiteral("DatePickerDialog"));
    setAttribute(Qt::WA_StyledBackground, false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 8);

    auto* title = new QLabel(QStringLiteral("Select date"), this);
    QFont titleFont(QStringLiteral("Roboto"));
    titleFont.setPixelSize(14);
    title->setFont(titleFont);
    layout->addWidget(title);

    QFont headerFont(QStringLiteral("Roboto"));
    headerFont.setPixelSize(28);
    _header->setFont(headerFont);
    _header->setStyleSheet(QStringLiteral("color: #1A237E;"));
    layout->addWidget(_header);

    _calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    // Locale and first weekday are fixed here and do not follow the system, matching the header's
    // format.
    _calendar->setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    _calendar->setFirstDayOfWeek(Qt::Sunday);
    _calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The range is set before the selection, so an initial day outside first..last is kept within
    // the range.
    _calendar->setDateRange(first, last);
    _calendar->setSelectedDate(initial);
    layout->addWidget(_calendar, 1);
    connect(_calendar, &QCalendarWidget::selectionChanged, this, &DatePickerDialog::refreshHeader);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    cancel->setObjectName(QStringLiteral("datePickerCancel"));
    ok->setObjectName(QStringLiteral("datePickerOk"));
    for (QPushButton* b : {cancel, ok}) {
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { color: #1A237E; padding: 6px 12px; border: none; font-family: 'Roboto'; font-size: 14px; }"));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // Cancel closes without writing, so pick returns nullopt.
    connect(cancel, &QPushButton::clicked, this, [this] { closeModalDialog(this); });
    connect(ok, &QPushButton::clicked, this, [this] {
        *_result = _calendar->selectedDate();
        closeModalDialog(this);
    });
    // A double click on a day picks it at once.
    connect(_calendar, &QCalendarWidget::activated, this, [this](QDate date) {
        *_result = date;
        closeModalDialog(this);
    });
    // The header is filled here once, since the initial selection was set before the signal was
    // connected.
    refreshHeader();
    setMinimumSize(320, 360);
}

void DatePickerDialog::refreshHeader() {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // Abbreviated weekday and month, with the day number shown without a leading zero.
    _header->setText(us.toString(_calendar->selectedDate(), QStringLiteral("ddd, MMM d")));
}

void DatePickerDialog::paintEvent(QPaintEvent*) { paintDialogFrame(this, QColor::fromRgba(kSurface)); }

void DatePickerDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Clicks the OK button found by object name, so Return takes exactly the OK path.
        if (auto* ok = findChild<QPushButton*>(QStringLiteral("datePickerOk"))) ok->click();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace dayvane
