// One day cell of the month grid, 40 px high.
//
// Background: todayHighlight with corner radius 4 for today, calendarBackground for the displayed
// month, calendarBackground at alpha 77 for a neighbouring month. The day number is centred at
// fontSize, bold when the day holds appointments; its colour is green FF4CAF50 when selected,
// else primaryText at alpha 77 outside the month, primaryText when marked, primaryText at alpha
// 179 otherwise. Today's number also gets todayHighlight as its text background.
//
// Taps: a single tap is reported only once no double tap can follow: it waits in the window's
// PendingTap (given by the grid; a cell on its own keeps one) with the onTap of the moment it was
// pressed, and is reported when the double-click interval has passed or as soon as anything else
// in the window is pressed. A double tap is reported on its second release and cancels the
// pending single tap. From the keyboard, Space is a single tap and Enter a double tap, both at
// once; other keys go on to the grid. Only the grid's selected cell takes part in the Tab chain
// (the grid sets its focus policy). The cell reads to assistive technology as its full date
// ("Thursday, December 17, 2026"), described by today, selected, has appointments and other
// month. Thread: the UI thread.
#pragma once

#include "calendar_day.h"

#include <QWidget>

#include <functional>

namespace dayvane {

class PendingTap;

class CalendarDayWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    static constexpr uint32_t kSelectedText = 0xFF4CAF50;

    // `pendingTap` outlives the cell; nullptr: the cell keeps a PendingTap of its own.
    explicit CalendarDayWidget(QWidget* parent = nullptr, PendingTap* pendingTap = nullptr);

    void setInputs(CalendarDay day, std::function<void()> onTap, std::function<void()> onDoubleTap, double fontSize);
    const CalendarDay& day() const { return _day; }
    // The longest time a single tap waits for a possible second tap.
    int doubleTapTimeout() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CalendarDay _day;
    std::function<void()> _onTap;
    std::function<void()> _onDoubleTap;
    double _fontSize = 18.0;
    PendingTap* _pendingTap;
    std::function<void()> _pressedTap;  // _onTap as it was when the tap was pressed
    bool _secondPress = false;
};

}  // namespace dayvane
