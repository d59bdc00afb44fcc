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

CalendarDayWidget::CalendarDayWidget(QWidget* parent, PendingTap* pendingTap)
    : QWidget(parent), pendingTap_(pendingTap ? pendingTap : new PendingTap(this)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    accessibility::install();
    accessibility::setRole(this, QAccessible::Cell);
}

void CalendarDayWidget::setInputs(CalendarDay day, std::function<void()> onTap, std::function<void()> onDoubleTap,
                                  double fontSize) {
    day_ = std::move(day);
    onTap_ = std::move(onTap);
    onDoubleTap_ = std::move(onDoubleTap);
    fontSize_ = fontSize;
    const QDate date(day_.date.year(), day_.date.month(), day_.date.day());
    QStringList facts;
    if (day_.isToday) facts << QStringLiteral("today");
    if (day_.isSelected) facts << QStringLiteral("selected");
    if (day_.hasAppointments) facts << QStringLiteral("has appointments");
    if (!day_.isCurrentMonth) facts << QStringLiteral("other month");
    accessibility::setName(this, QLocale(QLocale::English, QLocale::UnitedStates).toString(date, QStringLiteral("dddd, MMMM d, yyyy")),
                           facts.join(QStringLiteral(", ")));
    accessibility::setSelected(this, day_.isSelected);
    update();
}

int CalendarDayWidget::doubleTapTimeout() const { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

QSize CalendarDayWidget::sizeHint() const { return {40, kHeight}; }

void CalendarDayWidget::paintEvent(QPaintEvent*) {
    const AppColorScheme& scheme = *ColorSchemeProvider::of(this).colorScheme;
    QPainter painter(this);
    const QRect area = rect();

    // The grid behind shows calendarBackground; a neighbouring month's cell is drawn translucent
    // over it, as the cell's own colour at alpha 77.
    if (day_.isToday) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(area), 4, 4);
        painter.fillPath(path, argb(scheme.todayHighlight));
        painter.setRenderHint(QPainter::Antialiasing, false);
    } else if (day_.isCurrentMonth) {
        painter.fillRect(area, argb(scheme.calendarBackground));
    } else {
        painter.fillRect(area, argb(withAlpha(scheme.calendarBackground, 77)));
    }
    uint32_t ink;
    if (day_.isSelected) ink = kSelectedText;
    else if (!day_.isCurrentMonth) ink = withAlpha(scheme.primaryText, 77);
    else if (day_.hasAppointments) ink = scheme.primaryText;
    else ink = withAlpha(scheme.primaryText, 179);

    const QFont font = sizedFont(this, fontSize_, day_.hasAppointments ? QFont::Bold : QFont::Normal);
    painter.setFont(font);
    const QString label = day_.label();
    const QRect content = cellContent(area);
    if (day_.isToday) {
        const QRect textBox = QFontMetrics(font).boundingRect(content, Qt::AlignCenter, label).intersected(content);
        painter.fillRect(textBox, argb(scheme.todayHighlight));
    }
    painter.setPen(argb(ink));
    painter.drawText(content, Qt::AlignCenter, label);
    paintCellEdges(painter, area, scheme.gridLine);
}

void CalendarDayWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressedTap_ = onTap_;
    event->accept();
}

void CalendarDayWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
    // The second press of a double tap: the pending single tap will not be reported.
    pendingTap_->cancel(this);
    secondPress_ = true;
    event->accept();
}

void CalendarDayWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    event->accept();
    if (secondPress_) {
        secondPress_ = false;
        invokeCallback(onDoubleTap_);
        return;
    }
    if (!rect().contains(event->position().toPoint()) || !pressedTap_) return;
    pendingTap_->arm(this, [tap = std::move(pressedTap_)] { invokeCallback(tap); }, doubleTapTimeout());
    pressedTap_ = nullptr;
}

void CalendarDayWidget::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            invokeCallback(onTap_);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            invokeCallback(onDoubleTap_);
            break;
        default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}
