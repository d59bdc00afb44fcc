/*
 * Paints the cell and turns presses and keys into one tap callback. A left press starts the ripple
 * and a left release ends it, firing the tap only when the release is still inside the cell.
 * Space, Return and Enter fire the same tap without a ripple. setInputs swaps the callback and
 * font size and schedules a repaint. The paint order puts background, ink, dots and then edges, so
 * the ripple never covers the text or the cell lines.
 */
#include "calendar_menu_cell.h"

#include "accessibility.h"
#include "callback.h"
#include "cell_painting.h"
#include "color_scheme_provider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace dayvane {

CalendarMenuCell::CalendarMenuCell(QWidget* parent) : QWidget(parent), _ripple(this) {
    setFixedHeight(kHeight);
    // Width is ignored so the layout alone sizes the cell horizontally; the 40 of sizeHint is only
    // a hint.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("Settings / About"));
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("menuCell"));
    setFocusPolicy(Qt::TabFocus);
    accessibility::install();
    accessibility::setRole(this, QAccessible::Button);
    setAccessibleName(QStringLiteral("Settings and about"));
}

void CalendarMenuCell::setInputs(std::function<void()> onTap, double fontSize) {
    _onTap = std::move(onTap);
    _fontSize = fontSize;
    update();
}

void CalendarMenuCell::paintEvent(QPaintEvent*) {
    const AppColorScheme& scheme = *ColorSchemeProvider::of(this).colorScheme;
    QPainter painter(this);
    painter.fillRect(rect(), argb(withAlpha(scheme.calendarBackground, 77)));
    _ripple.paint(painter);
    const QFont font = sizedFont(this, _fontSize + 2);
    painter.setFont(font);
    painter.setPen(argb(withAlpha(scheme.primaryText, 179)));
    // Line height 1.0: a box exactly one font size high, centred in the cell.
    const QRect content = cellContent(rect());
    // sizedFont makes the pixel size at least 1. Example: fontSize 18 gives a 20 px font; a 40 px
    // cell has content from top 1 with height 36, so the line starts at 1 + (36 - 20) / 2 = 9.
    const int lineHeight = font.pixelSize();
    const QRect line(content.left(), content.top() + (content.height() - lineHeight) / 2, content.width(), lineHeight);
    // TextDontClip lets glyphs that rise above or below the one-size box still be drawn.
    painter.drawText(line, Qt::AlignCenter | Qt::TextDontClip, QStringLiteral("\u2022\u2022\u2022"));
    paintCellEdges(painter, rect(), scheme.gridLine);
}

void CalendarMenuCell::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base handler, which leaves the ripple untouched.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    _ripple.press(event->position());
    event->accept();
}

void CalendarMenuCell::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    _ripple.release();
    event->accept();
    // A release dragged outside the cell still ends the ripple but does not tap. invokeCallback
    // runs a copy, because the tap may rebuild and replace _onTap.
    if (rect().contains(event->position().toPoint())) invokeCallback(_onTap);
}

void CalendarMenuCell::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Space && event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return QWidget::keyPressEvent(event);
    event->accept();
    invokeCallback(_onTap);
}

}  // namespace dayvane
