// The keyboard focus indicator: a ring around the widget that has the keyboard focus, drawn only
// while the user works with the keyboard.
//
// FocusRing::install() puts one application-wide event filter in place (idempotent). A key press
// anywhere turns keyboard mode on; a mouse press turns it off, so a mouse user never sees a ring.
// In keyboard mode the focus widget gets a ring when it lies below a ColorSchemeProvider and is
// not a text field, a spin box or a scroll area (those show their own caret or current item; item
// views draw their current row through isKeyboardFocus()). The ring is two lines inside the
// widget's edges, primaryText outside and calendarBackground inside, so it shows on light and dark
// backgrounds in every scheme.
//
// Ownership: the filter is a child of the application; the ring's overlay widget is a child of the
// focus widget's parent and goes with it. Thread: the UI thread.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace dayvane {

class FocusRing : public QObject {
    Q_OBJECT
public:
    static FocusRing& install();

    // Whether the last input was a key press (and not a mouse press since).
    bool keyboardMode() const { return _keyboard; }
    // The widget the ring is shown around now, or nullptr.
    QWidget* target() const;
    // Whether `widget` has the focus and the user is working with the keyboard.
    static bool isKeyboardFocus(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing();
    void follow();

    bool _keyboard = false;
    bool _followQueued = false;
    QPointer<QWidget> _target;
    QPointer<QWidget> _overlay;
};

}  // namespace dayvane
