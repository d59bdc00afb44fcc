// The C interface of engine.h over EngineCore.
#include "dayvane/engine.h"

// This engine hands out QWidget* as native windows and reads monitors as QScreen*: the Linux row
// of the platform contract in engine.h. A Windows host would pass an HWND and an HMONITOR.
#if defined(_WIN32)
#error "The Qt engine implements the Linux row of engine.h's platform contract only (QWidget*, QScreen*); it cannot serve a Windows host, which passes HWND and HMONITOR."
#endif

#include "engine_core.h"
#include "engine_view.h"
#include "message_reply.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>
#include <cstdio>

using dayvane::EngineCore;
using dayvane::EngineView;

struct DayvaneEngine {
    std::unique_ptr<EngineCore> core;
};

struct DayvaneViewController {
    std::unique_ptr<DayvaneEngine> engine;
    EngineView* view = nullptr;
};

namespace {
DayvaneViewRef asView(EngineView* view) { return reinterpret_cast<DayvaneViewRef>(view); }
EngineView* fromView(DayvaneViewRef view) { return reinterpret_cast<EngineView*>(view); }
}  // namespace

extern "C" {

DayvaneEngineRef DayvaneEngineCreate(const DayvaneEngineProperties* properties) {
    if (!properties) return nullptr;
    std::unique_ptr<EngineCore> core = EngineCore::create(*properties);
    if (!core) return nullptr;
    return new DayvaneEngine{std::move(core)};
}

void DayvaneEngineDestroy(DayvaneEngineRef engine) { delete engine; }

DayvaneViewControllerRef DayvaneViewControllerCreate(int width, int height, DayvaneEngineRef engine) {
    if (!engine) return nullptr;
    std::unique_ptr<DayvaneEngine> owned(engine);
    if (width < 0 || height < 0) return nullptr;
    auto* controller = new DayvaneViewController;
    controller->view = owned->core->createView(width, height);
    controller->engine = std::move(owned);
    return controller;
}

void DayvaneViewControllerDestroy(DayvaneViewControllerRef controller) {
    if (!controller) return;
    controller->engine->core->shutdown();
    delete controller;
}

DayvaneEngineRef DayvaneViewControllerGetEngine(DayvaneViewControllerRef controller) {
    return controller ? controller->engine.get() : nullptr;
}

DayvaneViewRef DayvaneViewControllerGetView(DayvaneViewControllerRef controller) {
    return controller ? asView(controller->view) : nullptr;
}

void DayvaneViewControllerForceRedraw(DayvaneViewControllerRef controller) {
    if (controller) controller->engine->core->forceRedraw();
}

int DayvaneViewControllerHandleTopLevelWindowMessage(DayvaneViewControllerRef, DayvaneNativeWindow, uint32_t,
                                                     uintptr_t, intptr_t, intptr_t*) {
    // The Qt engine needs nothing from the top-level window's events.
    return 0;
}

DayvaneNativeWindow DayvaneViewGetNativeWindow(DayvaneViewRef view) {
    return static_cast<QWidget*>(fromView(view));
}

void DayvaneEngineSetNextFrameCallback(DayvaneEngineRef engine, DayvaneNextFrameCallback callback, void* user_data) {
    if (engine) engine->core->setNextFrameCallback(callback, user_data);
}

void DayvaneEngineReloadSystemFonts(DayvaneEngineRef engine) {
    if (engine) engine->core->reloadSystemFonts();
}

DayvanePluginRegistrarRef DayvaneEngineGetPluginRegistrar(DayvaneEngineRef engine, const char* plugin_name) {
    if (!engine || !plugin_name) return nullptr;
    return engine->core->registrar(plugin_name);
}

void DayvanePluginRegistrarSetMessageHandler(DayvanePluginRegistrarRef registrar, const char* channel,
                                             DayvaneMessageHandler handler, void* user_data) {
    if (!registrar || !channel) return;
    registrar->engine->setMessageHandler(channel, handler, user_data);
}

void DayvaneMessageReplySend(DayvaneMessageReplyRef reply, int success, const char* payload_json) {
    if (!reply) return;
    if (EngineCore* engine = reply->engine) {
        engine->deliverReply(reply->callback, reply->userData, success != 0,
                             payload_json ? std::string(payload_json) : std::string(success ? "null" : ""));
    }
    delete reply;
}

uint32_t DayvaneGetDpiForMonitor(void* monitor) {
    auto* screen = static_cast<QScreen*>(monitor);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return 96;
    return static_cast<uint32_t>(std::lround(96.0 * screen->devicePixelRatio()));
}

void DayvaneResyncOutputStreams(void) {
    // The engine writes through the C streams, which follow a reopened stdout/stderr already.
    std::fflush(stdout);
    std::fflush(stderr);
}

}  // extern "C"
