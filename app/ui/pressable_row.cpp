/*
 * Turns a left-button click released inside the row, or Space (and Enter when enabled) pressed
 * without modifiers, into one call of the stored callback, which press() runs from a local copy.
 */
#include "pressable_row.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace dayvane {

PressableRow::PressableRow(std::function<void()> onPress, QWidget* parent)
    : QWidget(parent), _onPress(std::move(onPress)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// Accepting the press is what sends the matching release to this row, where the click is decided.
void PressableRow::mousePressEvent(QMouseEvent* event) { event->accept(); }

void PressableRow::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // A press dragged off the row and released outside it does not count.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) press();
}

void PressableRow::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier)
        return QWidget::keyPressEvent(event);
    if (event->key() != Qt::Key_Space && !(enter && _pressOnEnter)) return QWidget::keyPressEvent(event);
    event->accept();
    press();
}

void PressableRow::press() {
    if (!_onPress) return;
    // The callback may rebuild the screen and delete this row: copy it first.
    const std::function<void()> onPress = _onPress;
    onPress();
}

}  // namespace dayvane
