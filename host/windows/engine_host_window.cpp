/*
 * Starts the engine from the window's project once the native window exists, and keeps engine and
 * view in a heap-held ViewController that the window owns. OnOpened fills the engine properties,
 * creates engine and view, registers the plugins, embeds the view and waits for the first frame
 * before revealing the window. HandleMessage then offers every top-level message to the controller
 * before the base class sees it. OnClosing and the destructor both release the controller.
 */
#include "engine_host_window.h"

#include <cstdio>
#include <string>
#include <vector>

#include "dayvane/notifier_plugin.h"
#include "dayvane/permission_plugin.h"
#include "dayvane/url_launcher_plugin.h"
#include "command_line.h"
#include "preferences_folder.h"

namespace dayvane {

namespace {

void RevealOnFrame(void* userData) { static_cast<Win32Window*>(userData)->Reveal(); }

void Register(DayvaneEngineRef engine, const char* pluginName, void (*registerPlugin)(DayvanePluginRegistrarRef)) {
    const std::string name(pluginName);
    registerPlugin(DayvaneEngineGetPluginRegistrar(engine, name.c_str()));
}

}  // namespace

// A controller owns its engine, so only one of the two is destroyed: the controller when it
// exists, otherwise the engine left alone.
EngineHostWindow::ViewController::~ViewController() {
    if (controller != nullptr) {
        DayvaneViewControllerDestroy(controller);
    } else if (engine != nullptr) {
        DayvaneEngineDestroy(engine);
    }
}

EngineHostWindow::EngineHostWindow(const EngineProject& project, PlacementStore* store, const MonitorList* monitors)
    : Win32Window(store, monitors), _project(project) {}

EngineHostWindow::~EngineHostWindow() { ReleaseViewController(); }

// The member is cleared before the delete, so a message handled while the controller is torn down
// finds none. Releasing twice is harmless.
void EngineHostWindow::ReleaseViewController() {
    ViewController* released = _viewController;
    _viewController = nullptr;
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
    // These pointers lead into the project's own strings, which outlive the DayvaneEngineCreate
    // call.
    for (const std::string& argument : _project.entrypointArguments) argv.push_back(argument.c_str());
    DayvaneEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    // wchar_t is 16 bits on Windows, so the wide paths pass as char16_t unchanged.
    properties.assets_path = reinterpret_cast<const char16_t*>(_project.assetsPath.c_str());
    properties.icu_data_path = reinterpret_cast<const char16_t*>(_project.icuDataPath.c_str());
    properties.app_library_path = reinterpret_cast<const char16_t*>(_project.appLibraryPath.c_str());
    properties.entrypoint = _project.entrypoint.c_str();
    properties.entrypoint_argc = static_cast<int>(argv.size());
    properties.entrypoint_argv = argv.empty() ? nullptr : argv.data();
    properties.setting_a = _project.settingA;
    properties.setting_b = _project.settingB;
    // The app names its per-user settings folder after the version block's names.
    const StorageNames names = ReadVersionNames(ExecutablePath());
    // These are the uncleaned version-block names. A missing one becomes an empty string, not a
    // null pointer, and both strings live until the engine has been created.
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
    // Any earlier controller is released first. The new one is stored even when creation failed,
    // so the destructor deletes it either way.
    ReleaseViewController();
    _viewController = created;
    if (_viewController->engine == nullptr || _viewController->controller == nullptr) return false;

    RegisterNativePlugins(_viewController->engine);
    EmbedContent(static_cast<HWND>(
        DayvaneViewGetNativeWindow(DayvaneViewControllerGetView(_viewController->controller))));
    // `this` is cast to Win32Window* because RevealOnFrame casts the pointer back to that type.
    // The window stays hidden until this callback runs.
    DayvaneEngineSetNextFrameCallback(_viewController->engine, RevealOnFrame, static_cast<Win32Window*>(this));
    // Requesting a redraw now is what produces the first frame, and with it the reveal.
    DayvaneViewControllerForceRedraw(_viewController->controller);
    return true;
}

LRESULT EngineHostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // A message the controller claims returns its result at once and never reaches Win32Window.
    if (_viewController != nullptr && _viewController->controller != nullptr) {
        intptr_t result = 0;
        if (DayvaneViewControllerHandleTopLevelWindowMessage(_viewController->controller, window, message, wparam,
                                                             lparam, &result)) {
            return result;
        }
    }
    // After a font change the engine reloads system fonts; the message still goes on to the base
    // class.
    if (message == WM_FONTCHANGE && _viewController != nullptr && _viewController->engine != nullptr) {
        DayvaneEngineReloadSystemFonts(_viewController->engine);
    }
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void EngineHostWindow::OnClosing() {
    // The engine is shut down before the base class closes the window.
    ReleaseViewController();
    Win32Window::OnClosing();
}

}  // namespace dayvane
