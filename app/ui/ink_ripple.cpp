#include "ink_ripple.h"

#include <QPainter>
#include <QWidget>

#include <cmath>

namespace {
// Light-theme splash and highlight of the toolkit: grey at alpha 0x66.
constexpr QRgb kSplash = 0x66C8C8C8;
constexpr int kSpreadMs = 300;
constexpr int kFadeMs = 200;
}  // namespace

InkRipple::InkRipple(QWidget* owner) : QObject(owner), owner_(owner) {
    spread_.setStartValue(0.0);
    spread_.setEndValue(1.0);
    spread_.setDuration(kSpreadMs);
    spread_.setEasingCurve(QEasingCurve::OutCubic);
    fade_.setStartValue(1.0);
    fade_.setEndValue(0.0);
    fade_.setDuration(kFadeMs);
    connect(&spread_, &QVariantAnimation::valueChanged, owner_, [this] { owner_->update(); });
    connect(&fade_, &QVariantAnimation::valueChanged, owner_, [this] { owner_->update(); });
    connect(&spread_, &QVariantAnimation::finished, this, [this] {
        if (!pressed_) fade_.start();
    });
}

void InkRipple::press(QPointF at) {
    centre_ = at;
    pressed_ = true;
    fade_.stop();
    spread_.stop();
    spread_.start();
}

void InkRipple::release() {
    pressed_ = false;
    if (spread_.state() != QAbstractAnimation::Running) fade_.start();
}

bool InkRipple::isActive() const {
    return pressed_ || spread_.state() == QAbstractAnimation::Running || fade_.state() == QAbstractAnimation::Running;
}

void InkRipple::paint(QPainter& painter) const {
    if (!isActive()) return;
    const QRectF area = owner_->rect();
    const double reach = std::hypot(std::max(centre_.x(), area.width() - centre_.x()),
                                    std::max(centre_.y(), area.height() - centre_.y()));
    const double progress = spread_.state() == QAbstractAnimation::Running ? spread_.currentValue().toDouble() : 1.0;
    const double opacity = fade_.state() == QAbstractAnimation::Running ? fade_.currentValue().toDouble() : 1.0;
    QColor colour = QColor::fromRgba(kSplash);
    colour.setAlphaF(colour.alphaF() * opacity);
    painter.save();
    painter.setClipRect(area);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const double radius = reach * progress;
    painter.drawEllipse(centre_, radius, radius);
    painter.restore();
}
