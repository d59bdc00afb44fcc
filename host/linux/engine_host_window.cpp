#include "engine_host_window.h"

#include "dayvane/notifier_plugin.h"
#include "dayvane/permission_plugin.h"
#include "dayvane/url_launcher_plugin.h"

#include <QEvent>

#include <cstdio>

EngineHostWindow::EngineHostWindow(EngineProject project) : project_(std::move(project)) {}

EngineHostWindow::~EngineHostWindow() { controller_.reset(); }

void EngineHostWindow::SetHostNames(std::string company, std::string product) {
    company_ = std::move(company);
    product_ = std::move(product);
}

DayvaneEngineRef EngineHostWindow::CreateEngine() const {
    std::vector<const char*> argv;
    for (const std::string& argument : project_.entrypointArguments) argv.push_back(argument.c_str());
    DayvaneEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = project_.assetsPath.c_str();
    properties.icu_data_path = project_.icuDataPath.c_str();
    properties.app_library_path = project_.appLibraryPath.c_str();
    properties.entrypoint = project_.entrypoint.c_str();
    properties.entrypoint_argc = static_cast<int>(argv.size());
    properties.entrypoint_argv = argv.empty() ? nullptr : argv.data();
    properties.setting_a = project_.settingA;
    properties.setting_b = project_.settingB;
    properties.company_name = company_.c_str();
    properties.product_name = product_.c_str();
    return DayvaneEngineCreate(&properties);
}

bool EngineHostWindow::OnOpened() {
    if (!QtTopLevelWindow::OnOpened()) return false;
    const QRect client = ClientRect();

    DayvaneViewControllerRef controller = nullptr;
    if (DayvaneEngineRef engine = CreateEngine()) {
        controller = DayvaneViewControllerCreate(client.width(), client.height(), engine);
    }
    if (!controller) {
        std::fprintf(stderr, "Failed to create view controller.\n");
        std::fflush(stderr);
    }
    controller_.reset(controller);
    if (!controller_) return false;
    DayvaneEngineRef engine = DayvaneViewControllerGetEngine(controller_.get());
    DayvaneViewRef view = DayvaneViewControllerGetView(controller_.get());
    if (!engine || !view) return false;

    RegisterNativePlugins(engine);
    EmbedContent(static_cast<QWidget*>(DayvaneViewGetNativeWindow(view)));
    DayvaneEngineSetNextFrameCallback(
        engine, [](void* window) { static_cast<EngineHostWindow*>(window)->Reveal(); }, this);
    DayvaneViewControllerForceRedraw(controller_.get());
    return true;
}

bool EngineHostWindow::HandleMessage(QEvent* event) {
    if (controller_) {
        intptr_t result = 0;
        if (DayvaneViewControllerHandleTopLevelWindowMessage(controller_.get(), NativeWindow(),
                                                             static_cast<uint32_t>(event->type()),
                                                             reinterpret_cast<uintptr_t>(event), 0, &result)) {
            return true;
        }
        if (event->type() == QEvent::ApplicationFontChange) {
            DayvaneEngineReloadSystemFonts(DayvaneViewControllerGetEngine(controller_.get()));
        }
    }
    return QtTopLevelWindow::HandleMessage(event);
}

void EngineHostWindow::OnClosing() {
    if (controller_) {
        ViewController released = std::move(controller_);
        released.reset();
    }
    QtTopLevelWindow::OnClosing();
}

void EngineHostWindow::RegisterNativePlugins(DayvaneEngineRef engine) {
    DayvaneNotifierPluginRegister(DayvaneEngineGetPluginRegistrar(engine, "dayvane_notifier"));
    DayvanePermissionPluginRegister(DayvaneEngineGetPluginRegistrar(engine, "dayvane_permission"));
    DayvaneUrlLauncherPluginRegister(DayvaneEngineGetPluginRegistrar(engine, "dayvane_url_launcher"));
}
