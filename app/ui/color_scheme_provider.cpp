#include "color_scheme_provider.h"

#include "uncaught_errors.h"

#include <QMetaMethod>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {
constexpr int kFrameMs = 16;
}  // namespace

ColorSchemeProvider::ColorSchemeProvider(Data data, QWidget* parent) : QWidget(parent), data_(std::move(data)) {
    if (!data_.colorScheme) data_.colorScheme = getColorScheme(data_.colorMode);
    target_ = data_.colorScheme;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setInterval(kFrameMs);
    connect(&frameTimer_, &QTimer::timeout, this, &ColorSchemeProvider::nextFrame);
}

void ColorSchemeProvider::setData(Data data) {
    if (!data.colorScheme) data.colorScheme = getColorScheme(data.colorMode);
    const bool changed = data.colorScheme != target_ || data.colorMode != data_.colorMode;
    const std::shared_ptr<const AppColorScheme> previousTarget = target_;
    target_ = data.colorScheme;
    const std::shared_ptr<const AppColorScheme> shown = data_.colorScheme;
    data_ = std::move(data);
    if (!changed) {
        data_.colorScheme = shown;  // a transition under way goes on
        return;
    }
    if (frameTimer_.isActive() && sameColors(*previousTarget, *target_)) {
        // Same colours in a new record (a rebuild for another reason): the transition goes on
        // towards it, and its next frame notifies the dependants.
        data_.colorScheme = shown;
        return;
    }
    if (transitionMs_ > 0 && !sameColors(*shown, *target_)) {
        from_ = shown;
        transitionClock_.start();
        frameTimer_.start();
        // The first frame shows the colours as they are, in a new record: dependants learn of the
        // new mode now, and nothing jumps.
        publish(lerpColorScheme(*from_, *target_, 0.0));
        return;
    }
    frameTimer_.stop();
    publish(target_);
}

void ColorSchemeProvider::nextFrame() {
    const double t = static_cast<double>(transitionClock_.elapsed()) / transitionMs_;
    if (t >= 1.0) {
        frameTimer_.stop();
        from_.reset();
        publish(target_);
        return;
    }
    publish(lerpColorScheme(*from_, *target_, t));
}

void ColorSchemeProvider::publish(std::shared_ptr<const AppColorScheme> scheme) {
    data_.colorScheme = std::move(scheme);
    // Notifying may create or destroy widgets (a rebuild); work on a snapshot.
    std::erase_if(dependants_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    const std::vector<QPointer<QWidget>> snapshot = dependants_;
    for (const QPointer<QWidget>& widget : snapshot) {
        if (!widget) continue;
        widget->update();
        if (auto* dependant = dynamic_cast<ColorSchemeDependant*>(widget.data())) {
            dependant->colorSchemeChanged();
        } else if (widget->metaObject()->indexOfMethod("colorSchemeChanged()") >= 0) {
            QMetaObject::invokeMethod(widget.data(), "colorSchemeChanged", Qt::DirectConnection);
        }
    }
    emit schemePublished();
}

ColorSchemeProvider* ColorSchemeProvider::nearest(QWidget* caller) {
    for (QWidget* w = caller ? caller->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* provider = qobject_cast<ColorSchemeProvider*>(w)) return provider;
    }
    return nullptr;
}

const ColorSchemeProvider::Data& ColorSchemeProvider::of(QWidget* caller) {
    ColorSchemeProvider* provider = nearest(caller);
    if (!provider) {
        static const Data fallback{getColorScheme(ColorMode::pink), ColorMode::pink, {}};
        static bool reported = false;
        if (!reported) {
            reported = true;
            reportUncaughtError(std::make_exception_ptr(
                std::logic_error(std::string("ColorSchemeProvider::of: no provider above ") +
                                 (caller ? caller->metaObject()->className() : "nullptr"))));
        }
        return fallback;
    }
    provider->addDependant(caller);
    return provider->data_;
}

void ColorSchemeProvider::addDependant(QWidget* widget) {
    const bool known = std::any_of(dependants_.begin(), dependants_.end(),
                                   [widget](const QPointer<QWidget>& w) { return w.data() == widget; });
    if (known) return;
    // Drop dead entries now and then so that short-lived dependants do not pile up.
    if (dependants_.size() >= 64) std::erase_if(dependants_, [](const QPointer<QWidget>& w) { return w.isNull(); });
    dependants_.emplace_back(widget);
}

int ColorSchemeProvider::dependantCount() const {
    return static_cast<int>(std::count_if(dependants_.begin(), dependants_.end(),
                                          [](const QPointer<QWidget>& w) { return !w.isNull(); }));
}
