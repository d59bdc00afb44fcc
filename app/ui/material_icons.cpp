/*
 * Renders one glyph of the icon font, centred in a transparent square pixmap, and returns it as an
 * icon.
 */
#include "material_icons.h"

#include <QPainter>
#include <QPixmap>

namespace dayvane {

namespace material_icons {

QIcon icon(char16_t codePoint, QColor color, int pixelSize, qreal dpr) {
    // Device pixels are pixelSize times dpr, for example 48x48 for 24 at 2.0, while drawing uses
    // the logical 24x24 square.
    QPixmap pixmap(QSize(pixelSize, pixelSize) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph(codePoint));
    return QIcon(pixmap);
}

}  // namespace material_icons

}  // namespace dayvane
