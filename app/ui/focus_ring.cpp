/*
 * Keeps one ring overlay over the widget that has the keyboard focus, but only while the last
 * input was a key press. An application-wide event filter flips keyboard mode on keys and off on
 * mouse presses. follow() is the single place that decides whether and where the ring shows; it
 * runs on every focus change, on each mode flip, and queued after the current target moves,
 * resizes, shows or hides. The overlay is a sibling of the target, reparented as the focus moves
 * between parents, and placed on the target's geometry in the parent's coordinates.
 */
#include "focus_ring.h"

#include "cell_painting.h"
#include "color_scheme_provider.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace dayvane {

namespace {

// The single filter for install() and isKeyboardFocus(); null before install() and again once the
// filter is destroyed, so isKeyboardFocus() then reports false.
FocusRing* theRing = nullptr;

// Transparent to the mouse and to focus; paints the two-line ring over its whole area.
class RingOverlay : public QWidget {
public:
    explicit RingOverlay(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const ColorSchemeProvider* provider = ColorSchemeProvider::nearest(this);
        if (!provider) return;
        const AppColorScheme& scheme = *ColorSchemeProvider::of(this).colorScheme;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        // Outer path inset by the pen width: for a 100x40 widget it is 96x36 at (2,2), and the
        // 2-pixel stroke covers pixels 1 to 3 from the edge; the inner 1-pixel stroke, 1.5 further
        // in, covers pixels 3 to 4, so the two lines touch without overlapping.
        const QRectF outer = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(argb(scheme.primaryText), 2));
        painter.drawRoundedRect(outer, 4, 4);
        painter.setPen(QPen(argb(scheme.calendarBackground), 1));
        painter.drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), 3, 3);
    }
};

bool wantsRing(const QWidget* widget) {
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
        qobject_cast<const QAbstractScrollArea*>(widget))
        return false;
    return ColorSchemeProvider::nearest(const_cast<QWidget*>(widget)) != nullptr;
}

// Modifier keys alone leave the mode unchanged, so holding Shift or Ctrl while clicking never
// brings up a ring.
bool isModifier(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

}  // namespace

FocusRing& FocusRing::install() {
    // Later calls return the same instance; with qApp as its parent it lives as long as the
    // application.
    if (!theRing) theRing = new FocusRing;
    return *theRing;
}

FocusRing::FocusRing() : QObject(qApp) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this] { follow(); });
    connect(this, &QObject::destroyed, [] { theRing = nullptr; });
}

// Reports null whenever the overlay is not visible, for example while its parent is hidden, even
// if _target still points at a widget.
QWidget* FocusRing::target() const { return _overlay && _overlay->isVisible() ? _target.data() : nullptr; }

bool FocusRing::isKeyboardFocus(const QWidget* widget) {
    return theRing && theRing->_keyboard && widget && widget->hasFocus();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // Only the first non-modifier key after mouse mode calls follow(); further key presses
            // cost nothing.
            if (!_keyboard && !isModifier(static_cast<QKeyEvent*>(event)->key())) {
                _keyboard = true;
                follow();
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (_keyboard) {
                _keyboard = false;
                follow();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // Only events of the current target count, and _followQueued folds a burst such as
            // Move plus Resize into a single queued follow().
            if (watched == _target.data() && !_followQueued) {
                // After the widget has settled, not in the middle of its own layout pass.
                _followQueued = true;
                QMetaObject::invokeMethod(this, [this] { _followQueued = false; follow(); }, Qt::QueuedConnection);
            }
            break;
        default: break;
    }
    // Always false: the filter only watches, every event still reaches its receiver.
    return false;
}

void FocusRing::follow() {
    QWidget* focus = QApplication::focusWidget();
    // Item views draw their own current row; let them repaint it for the new mode.
    if (auto* view = qobject_cast<QAbstractScrollArea*>(focus)) view->viewport()->update();
    // A parent is needed because the overlay is the target's sibling; a top-level focus widget
    // gets no ring.
    const bool show = _keyboard && focus && focus->isVisible() && focus->parentWidget() && wantsRing(focus);
    _target = show ? focus : nullptr;
    if (!show) {
        if (_overlay) _overlay->hide();
        return;
    }
    if (!_overlay) _overlay = new RingOverlay(focus->parentWidget());
    else if (_overlay->parentWidget() != focus->parentWidget()) _overlay->setParent(focus->parentWidget());
    _overlay->setGeometry(focus->geometry());
    // Above the target and its siblings, so the ring is drawn over the widget rather than beneath
    // it.
    _overlay->raise();
    _overlay->show();
    _overlay->update();
}

}  // namespace dayvane
