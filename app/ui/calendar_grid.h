// The month grid: a row of weekday names and six week rows, on calendarBackground.
//
// Every cell, weekday titles included, has the grid's cell edges. The last cell of the sixth row
// is the menu cell; the other 41 are day cells built from buildCalendar. The grid reads the
// clock (Clock::now) once per build for today's cell. Holds no state of its own: the home page
// hands it new inputs on every rebuild and again when its marks query completes.
//
// Keyboard: only the selected day's cell (keyboardCell) is in the Tab chain; when the selection
// moves while a cell has the focus, the focus moves along, and with it the screen reader's focus. To assistive technology the grid is a table of six weeks by
// seven weekdays (see accessibility.h). Thread: the UI thread.
#pragma once

#include "calendar_day.h"
#include "local_date_time.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace dayvane {

class CalendarDayWidget;
class CalendarMenuCell;
class PendingTap;

class CalendarGrid : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        LocalDateTime month;
        LocalDateTime selectedDay;
        std::function<void(LocalDateTime)> onDaySelected;
        std::function<void(LocalDateTime)> onDayDoubleTapped;
        DaySet appointmentDays;
        std::function<void()> onMenuTap;
        double fontSize = 18.0;
    };

    explicit CalendarGrid(QWidget* parent = nullptr);
    void setInputs(Inputs inputs);
    const Inputs& inputs() const { return _inputs; }

    // Cells in reading order (41 day cells), the menu cell and the weekday title cells.
    const QList<CalendarDayWidget*>& dayCells() const { return _days; }
    CalendarMenuCell* menuCell() const { return _menu; }
    // The one day cell in the Tab chain: the selected day, or the month's first day when the
    // selected day is not shown.
    CalendarDayWidget* keyboardCell() const;
    const QList<QWidget*>& weekdayCells() const { return _weekdays; }
    // The single tap of a day cell that waits for a possible second tap (one for all cells).
    PendingTap* pendingTap() const { return _pendingTap; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int weekdayRowHeight() const;
    void placeCells();
    // Puts the selected cell (or the first of the month) in the Tab chain and the others out.
    void moveKeyboardFocus();

    Inputs _inputs;
    PendingTap* _pendingTap;
    QList<QWidget*> _weekdays;
    QList<CalendarDayWidget*> _days;
    CalendarMenuCell* _menu;
};

}  // namespace dayvane
