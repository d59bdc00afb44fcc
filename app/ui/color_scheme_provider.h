// Hands the active colour scheme, the colour mode and the mode setter to every screen below it.
//
// The shell wraps the whole app in one provider and publishes a new Data on every rebuild. A
// screen calls ColorSchemeProvider::of(this) whenever it needs a colour (typically in paintEvent);
// the lookup registers it as a dependant. When a published Data carries another scheme object or
// another mode than the one before, every live dependant is redrawn (update()) and, if it is a
// ColorSchemeDependant or has a slot colorSchemeChanged(), told so that it can rebuild.
//
// Transition: with a duration set (the shell uses 200 ms), a Data whose colours differ from
// those shown is reached step by step: on every animation frame the provider publishes one new
// record between the colours shown and the new ones (all twelve roles at the same fraction, see
// lerpColorScheme) and notifies the dependants as above, so every widget paints each frame in one
// record; the last frame publishes the given record itself. The mode and the setter are published
// at once. A new Data during a transition starts a new one from the colours shown then.
//
// Ownership: the provider keeps only weak references to dependants; a destroyed dependant drops
// out. Thread: the UI thread. Failure: a lookup with no provider above the caller is a
// programming error (every screen of the app lies below the shell's provider), but it happens
// inside paint handlers, which must not throw: it is reported once through reportUncaughtError,
// and the caller gets the default (pink) scheme.
#pragma once

#include "color_schemes.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace dayvane {

// Optional interface for dependants that must rebuild (not only repaint) on a new scheme.
class ColorSchemeDependant {
public:
    virtual ~ColorSchemeDependant() = default;
    virtual void colorSchemeChanged() = 0;
};

class ColorSchemeProvider : public QWidget {
    Q_OBJECT
public:
    struct Data {
        std::shared_ptr<const AppColorScheme> colorScheme;
        ColorMode colorMode = ColorMode::pink;
        std::function<void(ColorMode)> onColorModeChanged;  // the shell's _setColorMode
    };

    // The provider has a zero-margin vertical layout; what it wraps goes into layout().
    explicit ColorSchemeProvider(Data data, QWidget* parent = nullptr);

    // Publishes `data` (over the transition, if one is set). Dependants are notified when the
    // scheme object or the mode differs.
    void setData(Data data);
    // What is published now: during a transition, its current in-between record.
    const Data& data() const { return _data; }

    // How long a change of colours takes; 0 (the default) shows it at once.
    void setTransitionDuration(int milliseconds) { _transitionMs = milliseconds; }
    bool isTransitioning() const { return _frameTimer.isActive(); }

    // The nearest provider above `caller` (its parent chain, `caller` itself excluded unless it
    // is a provider's descendant), registering `caller` as a dependant.
    static const Data& of(QWidget* caller);
    // The same lookup without registering; nullptr when there is none.
    static ColorSchemeProvider* nearest(QWidget* caller);

    int dependantCount() const;

signals:
    // A record has been published and the dependants notified (also each transition frame).
    void schemePublished();

private:
    void addDependant(QWidget* widget);
    void publish(std::shared_ptr<const AppColorScheme> scheme);
    void nextFrame();

    Data _data;
    std::shared_ptr<const AppColorScheme> _target;  // the record the transition ends with
    std::shared_ptr<const AppColorScheme> _from;    // the colours shown when it started
    int _transitionMs = 0;
    QTimer _frameTimer;
    QElapsedTimer _transitionClock;
    std::vector<QPointer<QWidget>> _dependants;
};

}  // namespace dayvane
