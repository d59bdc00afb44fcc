// The toolkit's press feedback for tappable areas: a translucent circle that spreads from the
// press point while the pointer is down and fades out after release.
//
// Owner: the widget that paints it (passed as parent). Thread: the UI thread.
#pragma once

#include <QObject>
#include <QPointF>
#include <QVariantAnimation>

class QPainter;
class QWidget;

namespace dayvane {

class InkRipple : public QObject {
public:
    explicit InkRipple(QWidget* owner);

    void press(QPointF at);
    void release();
    // Paints the current splash, clipped to the owner's rect; nothing when idle.
    void paint(QPainter& painter) const;
    bool isActive() const;

private:
    QWidget* _owner;
    QPointF _centre;
    QVariantAnimation _spread;
    QVariantAnimation _fade;
    bool _pressed = false;
};

}  // namespace dayvane
