// The host's one top-level window: starts the engine once its native window exists, registers
// the native plugins (notifier, permission, URL launcher, in this order), embeds the engine's
// view and shows itself when the engine has produced its first frame. Closing the window releases
// the view controller, which stops the app.
//
// Owner: the entry point. Thread: the UI thread. Failure: when the engine gives no view
// controller, "Failed to create view controller." goes to standard error and Open fails.
#pragma once

#include "dayvane/engine.h"
#include "engine_project.h"
#include "qt_top_level_window.h"

#include <memory>
#include <string>
#include <vector>

namespace dayvane {

class EngineHostWindow : public QtTopLevelWindow {
public:
    explicit EngineHostWindow(EngineProject project);
    ~EngineHostWindow() override;

    // Names handed through the engine to the app (its settings folder).
    void SetHostNames(std::string company, std::string product);
    // A channel the host itself serves for the app (registrar "dayvane_host"), registered after
    // the three plugins when the engine starts. Call before Open.
    void AddHostChannel(std::string channel, DayvaneMessageHandler handler, void* userData);

protected:
    bool HandleMessage(QEvent* event) override;
    bool OnOpened() override;
    void OnClosing() override;

private:
    struct ControllerDeleter {
        void operator()(DayvaneViewControllerRef controller) const { DayvaneViewControllerDestroy(controller); }
    };
    using ViewController = std::unique_ptr<DayvaneViewController, ControllerDeleter>;

    static void RegisterNativePlugins(DayvaneEngineRef engine);
    DayvaneEngineRef CreateEngine() const;

    EngineProject _project;
    std::string _company;
    std::string _product;
    ViewController _controller;
    struct HostChannel {
        std::string name;
        DayvaneMessageHandler handler;
        void* userData;
    };
    std::vector<HostChannel> _hostChannels;
};

}  // namespace dayvane
