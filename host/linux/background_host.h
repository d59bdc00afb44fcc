// The host's side of running without the window: serves the app's channel "dayvane/background"
// (background_service.h), follows BackgroundPolicy for the window's close button and the tray
// icon, and writes or removes the login entry (autostart_entry.h).
//
// Messages: "setKeepRunningWhenClosed" and "setStartAtLogin", arguments {"enabled": bool},
// answer null; an unknown method, arguments without "enabled", or a login entry that cannot be
// written or removed are answered with an error in words.
//
// Owner: the entry point, outliving the window's engine. Thread: the UI thread.
#pragma once

#include "background_policy.h"
#include "dayvane/engine.h"

#include <memory>

namespace dayvane {

class QtTopLevelWindow;
class TrayIcon;

class BackgroundHost {
public:
    static constexpr const char* kChannel = "dayvane/background";

    BackgroundHost(QtTopLevelWindow& window, bool startedInBackground);
    ~BackgroundHost();

    // After the window is open: applies the policy (a start in the background shows the tray).
    void Start();
    // The tray's and another start's "open": shows and raises the window.
    void OpenWindow();
    // The tray's "Quit": ends the program as closing the window does without the setting.
    void Quit();

    // A DayvaneMessageHandler; `self` is the BackgroundHost.
    static void HandleMessage(void* self, const char* method, const char* argumentsJson, DayvaneMessageReplyRef reply);

private:
    void Apply();

    QtTopLevelWindow& _window;
    BackgroundPolicy _policy;
    std::unique_ptr<TrayIcon> _tray;
};

}  // namespace dayvane
