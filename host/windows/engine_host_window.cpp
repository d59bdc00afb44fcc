#include "engine_host_window.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dayvane/notifier_plugin.h"
#include "dayvane/permission_plugin.h"
#include "dayvane/url_launcher_plugin.h"
#include "command_line.h"
#include "preferences_folder.h"

namespace {

void RevealOnFrame(void* userData) { static_cast<Win32Window*>(userData)->Reveal(); }

void Register(DayvaneEngineRef engine, const char* pluginName, void (*registerPlugin)(DayvanePluginRegistrarRef)) {
    const std::string name(pluginName);
    registerPlugin(DayvaneEngineGetPluginRegistrar(engine, name.c_str()));
}

}  // namespace

EngineHostWindow::ViewController::~ViewController() {
    if (controller != nullptr) {
        DayvaneViewControllerDestroy(controller);
    } else if (engine != nullptr) {
        DayvaneEngineDestroy(engine);
    }
}

EngineHostWindow::EngineHostWindow(const EngineProject& project, PlacementStore* store, const MonitorList* monitors)
    : Win32Window(store, monitors), project_(project) {}

EngineHostWindow::~EngineHostWindow() { ReleaseViewController(); }

void EngineHostWindow::ReleaseViewController() {
    ViewController* released = viewController_;
    viewController_ = nullptr;
    delete released;
}

void EngineHostWindow::RegisterNativePlugins(DayvaneEngineRef engine) {
    Register(engine, "dayvane_notifier", DayvaneNotifierPluginRegister);
    Register(engine, "dayvane_permission", DayvanePermissionPluginRegister);
    Register(engine, "dayvane_url_launcher", DayvaneUrlLauncherPluginRegister);
}

bool EngineHostWindow::OnOpened() {
    if (!Win32Window::OnOpened()) return false;
    const RECT frame = ClientRect();
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;

    std::vector<const char*> argv;
    for (const std::string& argument : project_.entrypointArguments) argv.push_back(argument.c_str());
    DayvaneEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = reinterpret_cast<const char16_t*>(project_.assetsPath.c_str());
    properties.icu_data_path = reinterpret_cast<const char16_t*>(project_.icuDataPath.c_str());
    properties.app_library_path = reinterpret_cast<const char16_t*>(project_.appLibraryPath.c_str());
    properties.entrypoint = project_.entrypoint.c_str();
    properties.entrypoint_argc = static_cast<int>(argv.size());
    properties.entrypoint_argv = argv.empty() ? nullptr : argv.data();
    properties.setting_a = project_.settingA;
    properties.setting_b = project_.settingB;
    // The app names its per-user settings folder after the version block's names.
    const StorageNames names = ReadVersionNames(ExecutablePath());
    const std::string companyName = names.company ? ToUtf8(names.company->c_str()) : std::string();
    const std::string productName = names.product ? ToUtf8(names.product->c_str()) : std::string();
    properties.company_name = companyName.c_str();
    properties.product_name = productName.c_str();

    auto* created = new ViewController;
    created->engine = DayvaneEngineCreate(&properties);
    if (created->engine != nullptr) {
        created->controller = DayvaneViewControllerCreate(width, height, created->engine);
        // The controller took the engine over; on failure it has destroyed it already.
        if (created->controller == nullptr) created->engine = nullptr;
    }
    if (created->controller == nullptr) {
        std::fputs("Failed to create view controller.\n", stderr);
        std::fflush(stderr);
    }
    ReleaseViewController();
    viewController_ = created;
    if (viewController_->engine == nullptr || viewController_->controller == nullptr) return false;

    RegisterNativePlugins(viewController_->engine);
    EmbedContent(static_cast<HWND>(
        DayvaneViewGetNativeWindow(DayvaneViewControllerGetView(viewController_->controller))));
    DayvaneEngineSetNextFrameCallback(viewController_->engine, RevealOnFrame, static_cast<Win32Window*>(this));
    DayvaneViewControllerForceRedraw(viewController_->controller);
    return true;
}

LRESULT EngineHostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (viewController_ != nullptr && viewController_->controller != nullptr) {
        intptr_t result = 0;
        if (DayvaneViewControllerHandleTopLevelWindowMessage(viewController_->controller, window, message, wparam,
                                                             lparam, &result)) {
            return result;
        }
    }
    if (message == WM_FONTCHANGE && viewController_ != nullptr && viewController_->engine != nullptr) {
        DayvaneEngineReloadSystemFonts(viewController_->engine);
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void EngineHostWindow::OnClosing() {
    ReleaseViewController();
    Win32Window::OnClosing();
}
