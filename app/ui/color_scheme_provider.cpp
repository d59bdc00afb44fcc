#include "color_scheme_provider.h"

#include "uncaught_errors.h"

#include <QMetaMethod>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace dayvane {

namespace {
constexpr int kFrameMs = 16;
}  // namespace

ColorSchemeProvider::ColorSchemeProvider(Data data, QWidget* parent) : QWidget(parent), _data(std::move(data)) {
    if (!_data.colorScheme) _data.colorScheme = getColorScheme(_data.colorMode);
    _target = _data.colorScheme;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _frameTimer.setTimerType(Qt::PreciseTimer);
    _frameTimer.setInterval(kFrameMs);
    connect(&_frameTimer, &QTimer::timeout, this, &ColorSchemeProvider::nextFrame);
}

void ColorSchemeProvider::setData(Data data) {
    if (!data.colorScheme) data.colorScheme = getColorScheme(data.colorMode);
    const bool changed = data.colorScheme != _target || data.colorMode != _data.colorMode;
    const std::shared_ptr<const AppColorScheme> previousTarget = _target;
    _target = data.colorScheme;
    const std::shared_ptr<const AppColorScheme> shown = _data.colorScheme;
    _data = std::move(data);
    if (!changed) {
        _data.colorScheme = shown;  // a transition under way goes on
        return;
    }
    if (_frameTimer.isActive() && sameColors(*previousTarget, *_target)) {
        // Same colours in a new record (a rebuild for another reason): the transition goes on
        // towards it, and its next frame notifies the dependants.
        _data.colorScheme = shown;
        return;
    }
    if (_transitionMs > 0 && !sameColors(*shown, *_target)) {
        _from = shown;
        _transitionClock.start();
        _frameTimer.start();
        // The first frame shows the colours as they are, in a new record: dependants learn of the
        // new mode now, and nothing jumps.
        publish(lerpColorScheme(*_from, *_target, 0.0));
        return;
    }
    _frameTimer.stop();
    publish(_target);
}

void ColorSchemeProvider::nextFrame() {
    const double t = static_cast<double>(_transitionClock.elapsed()) / _transitionMs;
    if (t >= 1.0) {
        _frameTimer.stop();
        _from.reset();
        publish(_target);
        return;
    }
    publish(lerpColorScheme(*_from, *_target, t));
}

void ColorSchemeProvider::publish(std::shared_ptr<const AppColorScheme> scheme) {
    _data.colorScheme = std::move(scheme);
    // Notifying may create or destroy widgets (a rebuild); work on a snapshot.
    std::erase_if(_dependants, [](const QPointer<QWidget>& w) { return w.isNull(); });
    const std::vector<QPointer<QWidget>> snapshot = _dependants;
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
            // The class name as the log has always shown it, without the project's namespace.
            const QByteArray callerName =
                caller ? QByteArray(caller->metaObject()->className()).split(':').last() : QByteArray("nullptr");
            reportUncaughtError(std::make_exception_ptr(std::logic_error(
                std::string("ColorSchemeProvider::of: no provider above ") + callerName.toStdString())));
        }
        return fallback;
    }
    provider->addDependant(caller);
    return provider->_data;
}

void ColorSchemeProvider::addDependant(QWidget* widget) {
    const bool known = std::any_of(_dependants.begin(), _dependants.end(),
                                   [widget](const QPointer<QWidget>& w) { return w.data() == widget; });
    if (known) return;
    // Drop dead entries now and then so that short-lived dependants do not pile up.
    if (_dependants.size() >= 64) std::erase_if(_dependants, [](const QPointer<QWidget>& w) { return w.isNull(); });
    _dependants.emplace_back(widget);
}

int ColorSchemeProvider::dependantCount() const {
    return static_cast<int>(std::count_if(_dependants.begin(), _dependants.end(),
                                          [](const QPointer<QWidget>& w) { return !w.isNull(); }));
}

}  // namespace dayvane
