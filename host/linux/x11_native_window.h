// The X11 side of the host's top-level window: its rectangle in physical pixels and the GTK
// theme variant property that window managers use for the title bar.
//
// Qt works in device-independent pixels, which cannot express every physical position when the
// scale factor is fractional; the placement rules work in physical pixels, so the top-level
// window is placed and measured here through X11 directly. Without an X11 connection (other
// platforms, offscreen tests) the Qt geometry scaled by the device pixel ratio is used.
//
// Thread: the UI thread. Failure: no X11 connection or window → the Qt fallback; the property
// functions then do nothing and return false.
#pragma once

#include <QRect>

#include <optional>

class QWidget;

namespace dayvane {

namespace x11 {

// The window's outer position (frame corner, when a window manager reports its frame extents)
// and its client size, in physical pixels. nullopt before the native window exists.
std::optional<QRect> PhysicalFrameRect(QWidget* window);

// Asks for the window at `rect` (outer position, client size) in physical pixels. Returns false
// when not on X11.
bool SetPhysicalFrameRect(QWidget* window, const QRect& rect);

// Sets the window's _GTK_THEME_VARIANT property ("dark" or "light"). Returns false when not on
// X11.
bool SetThemeVariant(QWidget* window, const char* variant);

}  // namespace x11

}  // namespace dayvane
