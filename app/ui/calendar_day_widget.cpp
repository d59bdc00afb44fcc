/*
 * Draws one day of the month grid and turns mouse and keyboard input into the cell's tap and
 * double-tap callbacks. setInputs stores the day, both callbacks and the font size, refreshes the
 * accessible name and state, and asks for a repaint. paintEvent reads all of that back, together
 * with the window's colour scheme. A left press records the current onTap. The release hands that
 * callback to the shared PendingTap, and a double-click cancels it so that the next release
 * reports a double tap instead.
 */
#include "calendar_day_widget.h"

#include "accessibility.h"
#include "callback.h"
#include "cell_painting.h"
#include "color_scheme_provider.h"
#include "pending_tap.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>

namespace dayvane {

CalendarDayWidget::CalendarDayWidget(QWidget* parent, PendingTap* pendingTap)
    : QWidget(parent), _pendingTap(pendingTap ? pendingTap : new PendingTap(this)) {
    setFixedHeight(kHeight);
    // The width is ignored because the grid sets every cell's geometry itself; only the fixed
    // height is binding.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Cells start outside the focus chain; the grid's moveKeyboardFocus switches exactly the
    // chosen cell to Qt::TabFocus.
    setFocusPolicy(Qt::NoFocus);
    accessibility::install();
    accessibility::setRole(this, QAccessible::Cell);
}

void CalendarDayWidget::setInputs(CalendarDay day, std::function<void()> onTap, std::function<void()> onDoubleTap,
                                  double fontSize) {
    _day = std::move(day);
    _onTap = std::move(onTap);
    _onDoubleTap = std::move(onDoubleTap);
    _fontSize = fontSize;
    const QDate date(_day.date.year(), _day.date.month(), _day.date.day());
    QStringList facts;
    if (_day.isToday) facts << QStringLiteral("today");
    if (_day.isSelected) facts << QStringLiteral("selected");
    if (_day.hasAppointments) facts << QStringLiteral("has appointments");
    if (!_day.isCurrentMonth) facts << QStringLiteral("other month");
    // A fixed US English locale keeps the spoken date independent of the system locale. A selected
    // cell of today with appointments gets the description "today, selected, has appointments".
    accessibility::setName(this, QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dddd, MMMM d, yyyy")),
                           facts.join(QStringLiteral(", ")));
    accessibility::setSelected(this, _day.isSelected);
    update();
}

// In milliseconds, taken from the platform's double-click setting, so a single tap waits exactly
// as long as Qt would for a second click.
int CalendarDayWidget::doubleTapTimeout() const { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

QSize CalendarDayWidget::sizeHint() const { return {40, kHeight}; }

void CalendarDayWidget::paintEvent(QPaintEvent*) {
    const AppColorScheme& scheme = *ColorSchemeProvider::of(this).colorScheme;
    QPainter painter(this);
    const QRect area = rect();

    // The grid behind shows calendarBackground; a neighbouring month's cell is drawn translucent
    // over it, as the cell's own colour at alpha 77.
    if (_day.isToday) {
        // Antialiasing is on only for the rounded fill and is switched off again, so the later
        // rectangle fills and cell edges stay pixel-sharp.
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(area), 4, 4);
        painter.fillPath(path, argb(scheme.todayHighlight));
        painter.setRenderHint(QPainter::Antialiasing, false);
    } else if (_day.isCurrentMonth) {
        painter.fillRect(area, argb(scheme.calendarBackground));
    } else {
        painter.fillRect(area, argb(withAlpha(scheme.calendarBackground, 77)));
    }
    uint32_t ink;
    // The branches are ordered: selection wins over every other state, so a selected day of a
    // neighbouring month is still drawn in kSelectedText rather than faded.
    if (_day.isSelected) ink = kSelectedText;
    else if (!_day.isCurrentMonth) ink = withAlpha(scheme.primaryText, 77);
    else if (_day.hasAppointments) ink = scheme.primaryText;
    else ink = withAlpha(scheme.primaryText, 179);

    const QFont font = sizedFont(this, _fontSize, _day.hasAppointments ? QFont::Bold : QFont::Normal);
    painter.setFont(font);
    const QString label = _day.label();
    const QRect content = cellContent(area);
    if (_day.isToday) {
        // This is the centred label's bounding box, clipped to the content rect, so today's text
        // background never spills past the cell's inner area.
        const QRect textBox = QFontMetrics(font).boundingRect(content, Qt::AlignCenter, label).intersected(content);
        painter.fillRect(textBox, argb(scheme.todayHighlight));
    }
    painter.setPen(argb(ink));
    painter.drawText(content, Qt::AlignCenter, label);
    // Edges are painted last so that neither the background nor the text covers them.
    paintCellEdges(painter, area, scheme.gridLine);
}

void CalendarDayWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The callback is captured at press time, so a rebuild through setInputs between press and
    // release does not change which onTap the pending tap finally calls.
    _pressedTap = _onTap;
    event->accept();
}

void CalendarDayWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The second press of a double tap: the pending single tap will not be reported.
    _pendingTap->cancel(this);
    // This marks the release still to come as the end of a double tap, so mouseReleaseEvent
    // reports onDoubleTap instead of arming a single tap.
    _secondPress = true;
    event->accept();
}

void CalendarDayWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    event->accept();
    // The second release reports the double tap wherever the pointer ends up; the bounds check
    // below applies only to single taps.
    if (_secondPress) {
        _secondPress = false;
        invokeCallback(_onDoubleTap);
        return;
    }
    // A release outside the cell, or one with no recorded press, is dropped without arming
    // anything.
    if (!rect().contains(event->position().toPoint()) || !_pressedTap) return;
    _pendingTap->arm(this, [tap = std::move(_pressedTap)] { invokeCallback(tap); }, doubleTapTimeout());
    // After the move, _pressedTap's state is unspecified; clearing it ensures a later stray
    // release finds it empty and arms nothing.
    _pressedTap = nullptr;
}

void CalendarDayWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            // Keyboard taps skip PendingTap entirely and fire at once. Arrow and other keys fall
            // through to the base class, which passes them up to the page.
            invokeCallback(_onTap);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            invokeCallback(_onDoubleTap);
            break;
        default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}

}  // namespace dayvane
