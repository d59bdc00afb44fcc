#include "pending_tap.h"

#include <QApplication>
#include <QMouseEvent>

namespace dayvane {

PendingTap::PendingTap(QObject* parent) : QObject(parent) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, &PendingTap::commit);
}

PendingTap::~PendingTap() {
    if (_filtering && qApp) qApp->removeEventFilter(this);
}

void PendingTap::arm(QWidget* source, std::function<void()> action, int intervalMs) {
    commit();
    _source = source;
    _action = std::move(action);
    if (!_filtering && qApp) {
        qApp->installEventFilter(this);
        _filtering = true;
    }
    _timer.start(intervalMs);
}

void PendingTap::cancel(QWidget* source) {
    if (_source == source) clear();
}

void PendingTap::commit() {
    if (!_action) return;
    // The action may rebuild the screen (or arm a new tap): take it out first.
    const std::function<void()> action = std::move(_action);
    clear();
    action();
}

void PendingTap::clear() {
    _action = nullptr;
    _source = nullptr;
    _timer.stop();
    if (_filtering && qApp) qApp->removeEventFilter(this);
    _filtering = false;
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
    if (!target || !_action) return false;
    if (!_source || target->window() != _source->window()) return false;
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A second press on the same cell may make a double tap; the cell decides.
        if (mouse->button() == Qt::LeftButton && (target == _source || _source->isAncestorOf(target))) return false;
    }
    commit();
    return false;
}

}  // namespace dayvane
