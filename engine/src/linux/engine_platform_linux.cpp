// The Linux row of engine.h's platform contract: native windows are QWidget*, monitors QScreen*.
// The host is a Qt program itself, so the view is a plain widget it parents, and fontconfig's
// fonts are Qt's.
#include "engine_platform.h"

#include "engine_view.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace dayvane::platform {

QString appLibraryFile(const QString& namedPath) { return namedPath; }

void prepareApplication(const QString&) {}

DayvaneNativeWindow nativeWindow(EngineView* view) { return static_cast<QWidget*>(view); }

bool handleTopLevelWindowMessage(EngineView*, DayvaneNativeWindow, uint32_t, uintptr_t, intptr_t, intptr_t*) {
    // The host has no window procedure; the engine needs nothing from the top-level window.
    return false;
}

void reloadSystemFonts() {}

uint32_t dpiForMonitor(void* monitor) {
    auto* screen = static_cast<QScreen*>(monitor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return 96;
    return static_cast<uint32_t>(std::lround(96.0 * screen->devicePixelRatio()));
}

}  // namespace dayvane::platform
