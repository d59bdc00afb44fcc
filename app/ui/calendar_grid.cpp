#include "calendar_grid.h"

#include "accessibility.h"
#include "calendar_day_widget.h"
#include "calendar_menu_cell.h"
#include "callback.h"
#include "cell_painting.h"
#include "clock.h"
#include "color_scheme_provider.h"
#include "date_text.h"
#include "pending_tap.h"

#include <QApplication>
#include <QPainter>

namespace {

// A weekday title ("Su" ... "Sa") with the cell edges, primaryText at fontSize.
class WeekdayCell : public QWidget {
public:
    WeekdayCell(QString label, QString name, QWidget* parent) : QWidget(parent), label_(std::move(label)) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        accessibility::setRole(this, QAccessible::ColumnHeader);
        setAccessibleName(name);
    }
    double fontSize = 18.0;

    QSize sizeHint() const override {
        // The label's line and the edges (1 above, 3 below): the row's natural height.
        return {40, QFontMetrics(sizedFont(this, fontSize)).height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const AppColorScheme& scheme = *ColorSchemeProvider::of(this).colorScheme;
        QPainter painter(this);
        painter.setFont(sizedFont(this, fontSize));
        painter.setPen(argb(scheme.primaryText));
        painter.drawText(cellContent(rect()), Qt::AlignCenter, label_);
        paintCellEdges(painter, rect(), scheme.gridLine);
    }

private:
    QString label_;
};

}  // namespace

CalendarGrid::CalendarGrid(QWidget* parent) : QWidget(parent), pendingTap_(new PendingTap(this)) {
    accessibility::install();
    setAccessibleName(QStringLiteral("Month"));
    // Columns run from Sunday; weekdays are numbered from Monday = 1 to Sunday = 7.
    for (int column = 0; column < 7; ++column)
        weekdays_.append(new WeekdayCell(weekDayLabels()[column], weekdayName(column == 0 ? 7 : column), this));
    for (int index = 0; index < 41; ++index) days_.append(new CalendarDayWidget(this, pendingTap_));
    menu_ = new CalendarMenuCell(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

int CalendarGrid::weekdayRowHeight() const { return weekdays_.first()->sizeHint().height(); }

QSize CalendarGrid::sizeHint() const { return {7 * 40, weekdayRowHeight() + 6 * CalendarDayWidget::kHeight}; }

void CalendarGrid::resizeEvent(QResizeEvent*) { placeCells(); }

// Seven equal columns (the remainder of the width spread over the first ones), a weekday row of
// its natural height and six rows of 40.
void CalendarGrid::placeCells() {
    const int top = weekdayRowHeight();
    QList<int> lefts{0};
    for (int column = 0; column < 7; ++column) lefts.append(lefts.last() + width() / 7 + (column < width() % 7 ? 1 : 0));
    auto cellRect = [&](int row, int column, int y, int h) {
        return QRect(lefts[column], y + row * h, lefts[column + 1] - lefts[column], h);
    };
    for (int column = 0; column < 7; ++column) weekdays_[column]->setGeometry(cellRect(0, column, 0, top));
    for (int index = 0; index < 41; ++index)
        days_[index]->setGeometry(cellRect(index / 7, index % 7, top, CalendarDayWidget::kHeight));
    menu_->setGeometry(cellRect(5, 6, top, CalendarDayWidget::kHeight));
}

void CalendarGrid::setInputs(Inputs inputs) {
    const bool resized = inputs.fontSize != inputs_.fontSize;
    inputs_ = std::move(inputs);
    const QList<QList<CalendarDay>> weeks =
        _buildCalendar(inputs_.month, inputs_.selectedDay, inputs_.appointmentDays, Clock::now());
    for (int index = 0; index < 41; ++index) {
        const CalendarDay& day = weeks[index / 7][index % 7];
        const LocalDateTime date = day.date;
        days_[index]->setInputs(
            day, [this, date] { invokeCallback(inputs_.onDaySelected, date); },
            [this, date] { invokeCallback(inputs_.onDayDoubleTapped, date); }, inputs_.fontSize);
    }
    menu_->setInputs([this] { invokeCallback(inputs_.onMenuTap); }, inputs_.fontSize);
    for (QWidget* cell : weekdays_) {
        static_cast<WeekdayCell*>(cell)->fontSize = inputs_.fontSize;
        cell->update();
    }
    if (resized) {
        updateGeometry();
        placeCells();
    }
    moveKeyboardFocus();
    update();
}

CalendarDayWidget* CalendarGrid::keyboardCell() const {
    for (CalendarDayWidget* cell : days_)
        if (cell->focusPolicy() != Qt::NoFocus) return cell;
    return nullptr;
}

void CalendarGrid::moveKeyboardFocus() {
    CalendarDayWidget* target = nullptr;
    for (CalendarDayWidget* cell : days_)
        if (cell->day().isSelected) target = cell;
    if (!target) {
        for (CalendarDayWidget* cell : days_)
            if (cell->day().isCurrentMonth) { target = cell; break; }
    }
    QWidget* focused = QApplication::focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused) && focused != menu_;
    setAccessibleName(monthTitle(inputs_.month));
    for (CalendarDayWidget* cell : days_) cell->setFocusPolicy(cell == target ? Qt::TabFocus : Qt::NoFocus);
    if (hadFocus && target && focused != target) target->setFocus(Qt::OtherFocusReason);
}

void CalendarGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), argb(ColorSchemeProvider::of(this).colorScheme->calendarBackground));
}
