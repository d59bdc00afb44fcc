// Helpers for the screen tests: a window with the app's colour provider, colour arithmetic for
// checking grabbed images.
#pragma once

#include "color_scheme_provider.h"

#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <cstdlib>

namespace dayvane {

namespace test {

// A shown top-level window whose content lies below a ColorSchemeProvider.
class ProviderWindow {
public:
    explicit ProviderWindow(ColorMode mode = ColorMode::pink, QSize size = QSize(420, 640)) {
        window.resize(size);
        window.setFont(QFont(QStringLiteral("Roboto")));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        provider = new ColorSchemeProvider({getColorScheme(mode), mode, {}}, &window);
        layout->addWidget(provider);
    }
    // Adds `content` below the provider and shows the window.
    template <typename W>
    W* show(W* content, int stretch = 0) {
        provider->layout()->addWidget(content);
        if (stretch == 0) static_cast<QVBoxLayout*>(provider->layout())->addStretch(1);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window)) qWarning("window not exposed");
        return content;
    }

    QWidget window;
    ColorSchemeProvider* provider;
};

// `ink` drawn at its alpha over the opaque `background`, as an opaque ARGB value.
inline uint32_t over(uint32_t ink, uint32_t background) {
    const uint32_t a = ink >> 24;
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t f = (ink >> shift) & 0xFF, b = (background >> shift) & 0xFF;
        result |= ((f * a + b * (255 - a) + 127) / 255) << shift;
    }
    return result;
}

inline bool near(QRgb a, uint32_t b, int tolerance = 3) {
    return std::abs(qRed(a) - int((b >> 16) & 0xFF)) <= tolerance &&
           std::abs(qGreen(a) - int((b >> 8) & 0xFF)) <= tolerance && std::abs(qBlue(a) - int(b & 0xFF)) <= tolerance;
}

// How many pixels in `area` of `image` are (nearly) `colour`.
inline int countNear(const QImage& image, const QRect& area, uint32_t colour, int tolerance = 3) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (near(image.pixel(x, y), colour, tolerance)) ++n;
    return n;
}

// Pixels in `area` that differ from `background` by more than the tolerance: the ink.
inline int countInk(const QImage& image, const QRect& area, uint32_t background, int tolerance = 24) {
    return area.width() * area.height() - countNear(image, area, background, tolerance);
}

// The widget as drawn on screen (device-independent pixels).
inline QImage grabbed(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace test

}  // namespace dayvane
