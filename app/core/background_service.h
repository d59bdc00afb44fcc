// What the platform offers for running without the window, as the app sees it: whether closing
// the window keeps the program running (in the tray) and whether the program starts at login.
//
// The implementation is the host, reached through the engine's message channel
// "dayvane/background" (methods "setKeepRunningWhenClosed" and "setStartAtLogin", argument
// {"enabled": bool}, result null); tests install fakes.
//
// Thread: the UI thread. Failure: both operations raise an error when the host does not answer
// or refuses (the start-at-login entry cannot be written, for one); the error's text says why.
#pragma once

#include "scoped_slot.h"

#include <qcoro/qcorotask.h>

namespace dayvane {

class BackgroundService {
public:
    virtual ~BackgroundService() = default;
    // On: closing the window hides it and the program keeps running behind a tray icon.
    virtual QCoro::Task<void> setKeepRunningWhenClosed(bool enabled) = 0;
    // On: the desktop starts the program at login, without its window; off: it does not.
    virtual QCoro::Task<void> setStartAtLogin(bool enabled) = 0;

    // The installed service; nullptr until one is installed. Not owned.
    static BackgroundService* instance();
    // Installs `service` (nullptr uninstalls). Returns the previous one.
    static BackgroundService* install(BackgroundService* service);
};

// Installs a service for the lifetime of the guard and restores the previous one afterwards.
using ScopedBackgroundService = ScopedSlot<BackgroundService*, &BackgroundService::install>;

}  // namespace dayvane
