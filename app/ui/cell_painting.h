// Drawing helpers shared by the month header and grid.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

#include <cstdint>

class QPainter;
class QWidget;

namespace dayvane {

inline QColor argb(uint32_t value) { return QColor::fromRgba(value); }

// The edges of every grid cell, drawn inside `rect`: top and left 1 px solid black, right and
// bottom 3 px solid `gridLine`.
void paintCellEdges(QPainter& painter, const QRect& rect, uint32_t gridLine);

// The part of a cell inside its edges, where its content is centred.
inline QRect cellContent(const QRect& rect) { return rect.adjusted(1, 1, -3, -3); }

// The widget's font (the app's family) at `pixelSize` logical pixels and `weight`.
QFont sizedFont(const QWidget* widget, double pixelSize, QFont::Weight weight = QFont::Normal);

}  // namespace dayvane
