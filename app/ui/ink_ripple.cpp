/*
 * Draws a press splash from two animations: _spread takes the circle from radius 0 to full reach,
 * and _fade takes its opacity from 1 to 0. release() starts the fade only once the spread has
 * finished; otherwise the spread's finished handler starts it, unless a new press has come in
 * between. Every animation step repaints the owner, which calls paint() from its paintEvent.
 */
#include "ink_ripple.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace dayvane {

namespace {
// Light-theme splash and highlight of the toolkit: grey at alpha 0x66.
constexpr QRgb kSplash = 0x66C8C8C8;
constexpr int kSpreadMs = 300;
constexpr int kFadeMs = 200;
}  // namespace

InkRipple::InkRipple(QWidget* owner) : QObject(owner), _owner(owner) {
    _spread.setStartValue(0.0);
    _spread.setEndValue(1.0);
    _spread.setDuration(kSpreadMs);
    _spread.setEasingCurve(QEasingCurve::OutCubic);
    _fade.setStartValue(1.0);
    _fade.setEndValue(0.0);
    _fade.setDuration(kFadeMs);
    connect(&_spread, &QVariantAnimation::valueChanged, _owner, [this] { _owner->update(); });
    connect(&_fade, &QVariantAnimation::valueChanged, _owner, [this] { _owner->update(); });
    // While the pointer is still down, the circle stays at full size until release().
    connect(&_spread, &QVariantAnimation::finished, this, [this] {
        if (!_pressed) _fade.start();
    });
}

void InkRipple::press(QPointF at) {
    _centre = at;
    _pressed = true;
    // A new press drops any fade and restarts from radius 0 at the new point.
    _fade.stop();
    _spread.stop();
    _spread.start();
}

void InkRipple::release() {
    _pressed = false;
    if (_spread.state() != QAbstractAnimation::Running) _fade.start();
}

bool InkRipple::isActive() const {
    return _pressed || _spread.state() == QAbstractAnimation::Running || _fade.state() == QAbstractAnimation::Running;
}

void InkRipple::paint(QPainter& painter) const {
    if (!isActive()) return;
    const QRectF area = _owner->rect();
    // Distance to the farthest corner, so at progress 1 the circle covers the whole rect: in a
    // 100x40 area, a press at (30,10) gives hypot(70, 30) ≈ 76.2.
    const double reach = std::hypot(std::max(_centre.x(), area.width() - _centre.x()),
                                    std::max(_centre.y(), area.height() - _centre.y()));
    // Once the spread has stopped, the circle stays at full reach while it fades.
    const double progress = _spread.state() == QAbstractAnimation::Running ? _spread.currentValue().toDouble() : 1.0;
    const double opacity = _fade.state() == QAbstractAnimation::Running ? _fade.currentValue().toDouble() : 1.0;
    QColor colour = QColor::fromRgba(kSplash);
    colour.setAlphaF(colour.alphaF() * opacity);
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double radius = reach * progress;
    painter.drawEllipse(_centre, radius, radius);
    painter.restore();
}

}  // namespace dayvane
