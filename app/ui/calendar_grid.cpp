/*
 * Lays out and feeds the month grid: a row of seven weekday titles over 41 CalendarDayWidgets,
 * plus a menu cell in the last slot. setInputs rebuilds the day list with buildCalendar and hands
 * each cell its day and callbacks. The callbacks read _inputs at call time, so they always use the
 * latest inputs. It then re-places the cells if the font size changed and moves the single Tab
 * stop to the selected day. All day cells share one PendingTap, so a press on any cell can settle
 * the single tap still waiting on another.
 */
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

namespace dayvane {

namespace {

// A weekday title ("Su" ... "Sa") with the cell edges, primaryText at fontSize.
class WeekdayCell : public QWidget {
public:
    // fontSize is public because the grid writes it directly in setInputs and then calls update.
    WeekdayCell(QString label, QString name, QWidget* parent) : QWidget(parent), _label(std::move(label)) {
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
        painter.drawText(cellContent(rect()), Qt::AlignCenter, _label);
        paintCellEdges(painter, rect(), scheme.gridLine);
    }

private:
    QString _label;
};

}  // namespace

// A single PendingTap for all 41 cells, created before the cells because each one takes it in its
// constructor.
CalendarGrid::CalendarGrid(QWidget* parent) : QWidget(parent), _pendingTap(new PendingTap(this)) {
    accessibility::install();
    setAccessibleName(QStringLiteral("Month"));
    // Columns run from Sunday; weekdays are numbered from Monday = 1 to Sunday = 7.
    for (int column = 0; column < 7; ++column)
        _weekdays.append(new WeekdayCell(weekDayLabels()[column], weekdayName(column == 0 ? 7 : column), this));
    // 41 day cells fill the six rows in reading order up to row 5, column 5; slot 41 (row 5,
    // column 6) belongs to the menu cell.
    for (int index = 0; index < 41; ++index) _days.append(new CalendarDayWidget(this, _pendingTap));
    _menu = new CalendarMenuCell(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// This follows the weekday cells' font size, so it changes whenever setInputs changes fontSize.
int CalendarGrid::weekdayRowHeight() const { return _weekdays.first()->sizeHint().height(); }

// Height is the weekday row plus 6 × 40; a 26 px weekday row gives 266.
QSize CalendarGrid::sizeHint() const { return {7 * 40, weekdayRowHeight() + 6 * CalendarDayWidget::kHeight}; }

void CalendarGrid::resizeEvent(QResizeEvent*) { placeCells(); }

// Seven equal columns (the remainder of the width spread over the first ones), a weekday row of
// its natural height and six rows of 40.
void CalendarGrid::placeCells() {
    const int top = weekdayRowHeight();
    QList<int> lefts{0};
    // With a width of 283, each column gets 283 / 7 = 40, and the remainder of 3 adds 1 px to
    // columns 0 to 2. That gives lefts 0, 41, 82, 123, 163, 203, 243, 283, so the last edge lands
    // exactly on the width.
    for (int column = 0; column < 7; ++column) lefts.append(lefts.last() + width() / 7 + (column < width() % 7 ? 1 : 0));
    auto cellRect = [&](int row, int column, int y, int h) {
        // A cell's width is the gap between its own left edge and the next one, so the columns
        // tile the grid with no gaps.
        return QRect(lefts[column], y + row * h, lefts[column + 1] - lefts[column], h);
    };
    for (int column = 0; column < 7; ++column) _weekdays[column]->setGeometry(cellRect(0, column, 0, top));
    for (int index = 0; index < 41; ++index)
        _days[index]->setGeometry(cellRect(index / 7, index % 7, top, CalendarDayWidget::kHeight));
    _menu->setGeometry(cellRect(5, 6, top, CalendarDayWidget::kHeight));
}

void CalendarGrid::setInputs(Inputs inputs) {
    // The comparison must happen before _inputs is overwritten, because it reads the old font
    // size.
    const bool resized = inputs.fontSize != _inputs.fontSize;
    _inputs = std::move(inputs);
    const QList<QList<CalendarDay>> weeks =
        buildCalendar(_inputs.month, _inputs.selectedDay, _inputs.appointmentDays, Clock::now());
    for (int index = 0; index < 41; ++index) {
        // This assumes buildCalendar returns at least six weeks of seven days; index 40 reads
        // weeks[5][5].
        const CalendarDay& day = weeks[index / 7][index % 7];
        const LocalDateTime date = day.date;
        _days[index]->setInputs(
            day, [this, date] { invokeCallback(_inputs.onDaySelected, date); },
            [this, date] { invokeCallback(_inputs.onDayDoubleTapped, date); }, _inputs.fontSize);
    }
    _menu->setInputs([this] { invokeCallback(_inputs.onMenuTap); }, _inputs.fontSize);
    for (QWidget* cell : _weekdays) {
        // The cast holds because the constructor fills _weekdays only with WeekdayCell.
        static_cast<WeekdayCell*>(cell)->fontSize = _inputs.fontSize;
        cell->update();
    }
    if (resized) {
        // Only a font change alters the weekday row height, so only then are the parent's layout
        // and the cell geometry redone.
        updateGeometry();
        placeCells();
    }
    // This runs after every cell has its new day, because the target is chosen by reading each
    // cell's day().
    moveKeyboardFocus();
    update();
}

CalendarDayWidget* CalendarGrid::keyboardCell() const {
    for (CalendarDayWidget* cell : _days)
        if (cell->focusPolicy() != Qt::NoFocus) return cell;
    return nullptr;
}

void CalendarGrid::moveKeyboardFocus() {
    CalendarDayWidget* target = nullptr;
    for (CalendarDayWidget* cell : _days)
        if (cell->day().isSelected) target = cell;
    if (!target) {
        // The fallback takes the first cell belonging to the displayed month.
        for (CalendarDayWidget* cell : _days)
            if (cell->day().isCurrentMonth) { target = cell; break; }
    }
    QWidget* focused = QApplication::focusWidget();
    // Focus counts as inside the grid only if a child other than the menu cell holds it, so focus
    // on the menu cell stays put.
    const bool hadFocus = focused && isAncestorOf(focused) && focused != _menu;
    setAccessibleName(monthTitle(_inputs.month));
    for (CalendarDayWidget* cell : _days) cell->setFocusPolicy(cell == target ? Qt::TabFocus : Qt::NoFocus);
    // Focus is moved only if it was already on a day cell, so a rebuild never pulls focus into the
    // grid from elsewhere.
    if (hadFocus && target && focused != target) target->setFocus(Qt::OtherFocusReason);
}

void CalendarGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), argb(ColorSchemeProvider::of(this).colorScheme->calendarBackground));
}

}  // namespace dayvane
