#include "pressable_row.h"

#include <QMouseEvent>

PressableRow::PressableRow(std::function<void()> onPress, QWidget* parent)
    : QWidget(parent), onPress_(std::move(onPress)) {
    setCursor(Qt::PointingHandCursor);
}

void PressableRow::mousePressEvent(QMouseEvent* event) { event->accept(); }

void PressableRow::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPress_) {
        // The callback may rebuild the screen and delete this row: copy it first.
        const std::function<void()> onPress = onPress_;
        onPress();
    }
}
