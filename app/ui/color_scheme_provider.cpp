#include "color_scheme_provider.h"

#include <QMetaMethod>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

ColorSchemeProvider::ColorSchemeProvider(Data data, QWidget* parent) : QWidget(parent), data_(std::move(data)) {
    if (!data_.colorScheme) data_.colorScheme = getColorScheme(data_.colorMode);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void ColorSchemeProvider::setData(Data data) {
    if (!data.colorScheme) data.colorScheme = getColorScheme(data.colorMode);
    const bool changed = data.colorScheme != data_.colorScheme || data.colorMode != data_.colorMode;
    data_ = std::move(data);
    if (!changed) return;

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
        throw std::logic_error(std::string("ColorSchemeProvider::of: no provider above ") +
                               (caller ? caller->metaObject()->className() : "nullptr"));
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
