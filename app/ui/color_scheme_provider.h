// Hands the active colour scheme, the colour mode and the mode setter to every screen below it.
//
// The shell wraps the whole app in one provider and publishes a new Data on every rebuild. A
// screen calls ColorSchemeProvider::of(this) whenever it needs a colour (typically in paintEvent);
// the lookup registers it as a dependant. When a published Data carries another scheme object or
// another mode than the one before, every live dependant is redrawn (update()) and, if it is a
// ColorSchemeDependant or has a slot colorSchemeChanged(), told so that it can rebuild.
//
// Ownership: the provider keeps only weak references to dependants; a destroyed dependant drops
// out. Thread: the UI thread. Failure: of() throws std::logic_error when no provider lies above
// the caller; that is a programming error, every screen of the app lies below the shell's one.
#pragma once

#include "color_schemes.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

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

    // Publishes `data`. Dependants are notified when the scheme object or the mode differs.
    void setData(Data data);
    const Data& data() const { return data_; }

    // The nearest provider above `caller` (its parent chain, `caller` itself excluded unless it
    // is a provider's descendant), registering `caller` as a dependant.
    static const Data& of(QWidget* caller);
    // The same lookup without registering; nullptr when there is none.
    static ColorSchemeProvider* nearest(QWidget* caller);

    int dependantCount() const;

private:
    void addDependant(QWidget* widget);

    Data data_;
    std::vector<QPointer<QWidget>> dependants_;
};
