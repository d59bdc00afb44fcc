/*
 * Draws cell edges and builds sized fonts from the arguments alone, keeping no state between
 * calls.
 */
#include "cell_painting.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace dayvane {

void paintCellEdges(QPainter& painter, const QRect& rect, uint32_t gridLine) {
    const QColor line = argb(gridLine);
    painter.fillRect(QRect(rect.right() - 2, rect.top(), 3, rect.height()), line);
    painter.fillRect(QRect(rect.left(), rect.bottom() - 2, rect.width(), 3), line);
    // The black lines are drawn last, so the top-right and bottom-left corner pixels end up black,
    // not gridLine.
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), Qt::black);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), Qt::black);
}

QFont sizedFont(const QWidget* widget, double pixelSize, QFont::Weight weight) {
    QFont font = widget->font();
    // Rounds to the nearest pixel and never goes below 1: 17.5 becomes 18 and 0.3 becomes 1.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

}  // namespace dayvane
