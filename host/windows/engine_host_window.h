// The host's one top-level window: a Win32Window that runs the UI engine in its client area.
//
// Once the native window exists it starts the engine from the project, registers the native
// plugins (notifier, permission, URL launcher, in this order), embeds the engine's view as its
// only child and shows itself when the engine has drawn its first frame. Every message of the
// top-level window is offered to the engine first. Destroying the window shuts the engine down.
//
// Owner: the entry point. Owns its project copy and the view controller exclusively.
// Thread: the message-loop thread (the engine's next-frame callback arrives there too).
// Failure: no view from the engine writes "Failed to create view controller." to standard error
// and makes Open fail; the window is then never shown.
#pragma once

#include "dayvane/engine.h"
#include "engine_project.h"
#include "win32_window.h"

namespace dayvane {

class EngineHostWindow : public Win32Window {
public:
    explicit EngineHostWindow(const EngineProject& project, PlacementStore* store = nullptr,
                              const MonitorList* monitors = nullptr);
    ~EngineHostWindow() override;

    // The three plugins, each registered through the engine's registrar of its name.
    static void RegisterNativePlugins(DayvaneEngineRef engine);

protected:
    bool OnOpened() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    void OnClosing() override;

private:
    // The engine's controller: engine and view, or an engine alone when no view could be made.
    struct ViewController {
        DayvaneEngineRef engine = nullptr;
        DayvaneViewControllerRef controller = nullptr;
        ~ViewController();
    };

    void ReleaseViewController();

    EngineProject _project;
    ViewController* _viewController = nullptr;
};

}  // namespace dayvane
