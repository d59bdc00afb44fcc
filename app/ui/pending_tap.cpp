#include "pending_tap.h"

#include <QApplication>
#include <QMouseEvent>

PendingTap::PendingTap(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PendingTap::commit);
}

PendingTap::~PendingTap() {
    if (filtering_ && qApp) qApp->removeEventFilter(this);
}

void PendingTap::arm(QWidget* source, std::function<void()> action, int intervalMs) {
    commit();
    source_ = source;
    action_ = std::move(action);
    if (!filtering_ && qApp) {
        qApp->installEventFilter(this);
        filtering_ = true;
    }
    timer_.start(intervalMs);
}

void PendingTap::cancel(QWidget* source) {
    if (source_ == source) clear();
}

void PendingTap::commit() {
    if (!action_) return;
    // The action may rebuild the screen (or arm a new tap): take it out first.
    const std::function<void()> action = std::move(action_);
    clear();
    action();
}

void PendingTap::clear() {
    action_ = nullptr;
    source_ = nullptr;
    timer_.stop();
    if (filtering_ && qApp) qApp->removeEventFilter(this);
    filtering_ = false;
}

bool PendingTap::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::KeyPress:
            break;
        default:
            return false;
    }
    auto* target = qobject_cast<QWidget*>(watched);
    // The platform's window sees a press before the widget under the pointer does; only widgets
    // are compared here, so the press is resolved once, on its way to the widget.
    if (!target || !action_) return false;
    if (!source_ || target->window() != source_->window()) return false;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A second press on the same cell may make a double tap; the cell decides.
        if (mouse->button() == Qt::LeftButton && (target == source_ || source_->isAncestorOf(target))) return false;
    }
    commit();
    return false;
}
