/*
 * Adds the engine to QtTopLevelWindow. Once the base window has opened, OnOpened builds the engine
 * from the EngineProject and creates a view controller sized to the client area. It then registers
 * the plugins and host channels, embeds the view, and reveals the window on the engine's first
 * frame. HandleMessage offers every Qt event to the controller before the base class. OnClosing
 * and the destructor release the controller.
 */
#include "engine_host_window.h"

#include "dayvane/notifier_plugin.h"
#include "dayvane/permission_plugin.h"
#include "dayvane/url_launcher_plugin.h"

#include <QEvent>

#include <cstdio>

namespace dayvane {

EngineHostWindow::EngineHostWindow(EngineProject project) : _project(std::move(project)) {}

// Reset explicitly, so the controller is destroyed while the names and the host channel table it
// was given still exist.
EngineHostWindow::~EngineHostWindow() { _controller.reset(); }

void EngineHostWindow::SetHostNames(std::string company, std::string product) {
    _company = std::move(company);
    _product = std::move(product);
}

void EngineHostWindow::AddHostChannel(std::string channel, DayvaneMessageHandler handler, void* userData) {
    // Channels are registered only in OnOpened, so one added after the engine started is not
    // served.
    _hostChannels.push_back({std::move(channel), handler, userData});
}

DayvaneEngineRef EngineHostWindow::CreateEngine() const {
    std::vector<const char*> argv;
    // argv points into _project's strings, which live as long as this window.
    for (const std::string& argument : _project.entrypointArguments) argv.push_back(argument.c_str());
    DayvaneEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = _project.assetsPath.c_str();
    properties.icu_data_path = _project.icuDataPath.c_str();
    properties.app_library_path = _project.appLibraryPath.c_str();
    properties.entrypoint = _project.entrypoint.c_str();
    properties.entrypoint_argc = static_cast<int>(argv.size());
    // With no arguments the engine gets a null pointer rather than a pointer to an empty vector.
    properties.entrypoint_argv = argv.empty() ? nullptr : argv.data();
    properties.setting_a = _project.settingA;
    properties.setting_b = _project.settingB;
    properties.company_name = _company.c_str();
    properties.product_name = _product.c_str();
    return DayvaneEngineCreate(&properties);
}

bool EngineHostWindow::OnOpened() {
    if (!QtTopLevelWindow::OnOpened()) return false;
    const QRect client = ClientRect();

    DayvaneViewControllerRef controller = nullptr;
    if (DayvaneEngineRef engine = CreateEngine()) {
        // The controller is sized to the client rectangle measured after the base window opened.
        controller = DayvaneViewControllerCreate(client.width(), client.height(), engine);
    }
    // A missing engine and a failed controller both lead here with the same message.
    if (!controller) {
        std::fprintf(stderr, "Failed to create view controller.\n");
        std::fflush(stderr);
    }
    // On failure this stores null, so HandleMessage and OnClosing see no controller.
    _controller.reset(controller);
    if (!_controller) return false;
    DayvaneEngineRef engine = DayvaneViewControllerGetEngine(_controller.get());
    DayvaneViewRef view = DayvaneViewControllerGetView(_controller.get());
    if (!engine || !view) return false;

    RegisterNativePlugins(engine);
    if (!_hostChannels.empty()) {
        // All host channels share the one "dayvane_host" registrar, each under its own channel
        // name.
        DayvanePluginRegistrarRef host = DayvaneEngineGetPluginRegistrar(engine, "dayvane_host");
        for (const HostChannel& channel : _hostChannels)
            DayvanePluginRegistrarSetMessageHandler(host, channel.name.c_str(), channel.handler, channel.userData);
    }
    EmbedContent(static_cast<QWidget*>(DayvaneViewGetNativeWindow(view)));
    // The captureless lambda converts to a plain function pointer, and `this` travels as its user
    // data. Reveal then shows the window only once there is something to draw.
    DayvaneEngineSetNextFrameCallback(
        engine, [](void* window) { static_cast<EngineHostWindow*>(window)->Reveal(); }, this);
    // Forcing a redraw makes the engine produce the first frame that triggers Reveal.
    DayvaneViewControllerForceRedraw(_controller.get());
    return true;
}

bool EngineHostWindow::HandleMessage(QEvent* event) {
    if (_controller) {
        intptr_t result = 0;
        // The controller sees each event first, with the QEvent pointer as the message parameter;
        // an event it handles never reaches the base window.
        if (DayvaneViewControllerHandleTopLevelWindowMessage(_controller.get(), NativeWindow(),
                                                             static_cast<uint32_t>(event->type()),
                                                             reinterpret_cast<uintptr_t>(event), 0, &result)) {
            return true;
        }
        // A font change still goes on to the base class after the engine reloads its system fonts.
        if (event->type() == QEvent::ApplicationFontChange) {
            DayvaneEngineReloadSystemFonts(DayvaneViewControllerGetEngine(_controller.get()));
        }
    }
    return QtTopLevelWindow::HandleMessage(event);
}

void EngineHostWindow::OnClosing() {
    if (_controller) {
        // Moving the controller out first leaves _controller null during its destruction, so
        // events arriving meanwhile skip the engine.
        ViewController released = std::move(_controller);
        released.reset();
    }
    QtTopLevelWindow::OnClosing();
}

void EngineHostWindow::RegisterNativePlugins(DayvaneEngineRef engine) {
    // Registration order is notifier, permission, URL launcher; host channels come after these.
    DayvaneNotifierPluginRegister(DayvaneEngineGetPluginRegistrar(engine, "dayvane_notifier"));
    DayvanePermissionPluginRegister(DayvaneEngineGetPluginRegistrar(engine, "dayvane_permission"));
    DayvaneUrlLauncherPluginRegister(DayvaneEngineGetPluginRegistrar(engine, "dayvane_url_launcher"));
}

}  // namespace dayvane
