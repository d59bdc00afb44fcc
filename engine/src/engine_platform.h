// What the engine does differently per platform: the row of engine.h's platform contract it
// serves (what a native window and a monitor are), how the view reaches the host's window, and
// which fonts it reads. One implementation per platform (linux/, windows/), chosen by CMake.
//
// Thread: the UI thread (the host's thread), like the rest of the engine.
#pragma once

#include "dayvane/engine.h"

#include <QString>

#include <cstdint>

namespace dayvane {

class EngineView;

namespace platform {

// The app library's file for the path the host named (already resolved against the executable's
// folder). Hosts name the library "app.so"; a platform whose libraries carry another suffix loads
// the file of the same name with its own suffix.
QString appLibraryFile(const QString& namedPath);

// Runs once the QApplication exists, before the app library is loaded. `assetsDirectory` is the
// project's assets folder (resolved; it may not exist).
void prepareApplication(const QString& assetsDirectory);

// The view's native window (the platform contract's DayvaneNativeWindow), created on first use.
DayvaneNativeWindow nativeWindow(EngineView* view);

// A message of the host's top-level window (Windows); returns whether the engine handled it.
bool handleTopLevelWindowMessage(EngineView* view, DayvaneNativeWindow window, uint32_t message, uintptr_t wparam,
                                 intptr_t lparam, intptr_t* result);

// The installed fonts are read again (the host saw them change).
void reloadSystemFonts();

// DPI of a monitor of the platform's kind (96 = 100 %); null means the primary monitor.
uint32_t dpiForMonitor(void* monitor);

}  // namespace platform
}  // namespace dayvane
