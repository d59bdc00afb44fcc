// The grid's bottom-right cell: "•••" opening the settings and about dialog.
//
// 40 px high, calendarBackground at alpha 77 with the grid's cell edges, "•••" centred in
// primaryText at alpha 179 at fontSize + 2 with a line height of 1.0, the tooltip
// "Settings / About", and an ink ripple while pressed. In the Tab chain; Space or Enter taps it.
// Reads as the button "Settings and about". Thread: the UI thread.
#pragma once

#include "ink_ripple.h"

#include <QWidget>

#include <functional>

namespace dayvane {

class CalendarMenuCell : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;

    explicit CalendarMenuCell(QWidget* parent = nullptr);
    void setInputs(std::function<void()> onTap, double fontSize);
    bool isRippling() const { return _ripple.isActive(); }

    QSize sizeHint() const override { return {40, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> _onTap;
    double _fontSize = 18.0;
    InkRipple _ripple;
};

}  // namespace dayvane
