// The C interface of engine.h over EngineCore.
#include "dayvane/engine.h"

// What a native window and a monitor are depends on the platform's row of the contract in
// engine.h; engine_platform.h answers those questions, one implementation per platform.
#include "engine_core.h"
#include "engine_platform.h"
#include "engine_view.h"
#include "message_reply.h"

#include <cstdio>

using dayvane::EngineCore;
using dayvane::EngineView;

// The opaque engine handle only wraps the core; deleting the handle, as DayvaneEngineDestroy does,
// destroys the EngineCore through the unique_ptr.
struct DayvaneEngine {
    std::unique_ptr<EngineCore> core;
};

// The controller owns the engine handle, so deleting the controller frees the engine; the view
// pointer comes from the core's createView and is not deleted here.
struct DayvaneViewController {
    std::unique_ptr<DayvaneEngine> engine;
    EngineView* view = nullptr;
};

namespace {
// DayvaneView is never defined, so a view handle is just an EngineView pointer under another type;
// these two casts are the only conversion between them.
DayvaneViewRef asView(EngineView* view) { return reinterpret_cast<DayvaneViewRef>(view); }
EngineView* fromView(DayvaneViewRef view) { return reinterpret_cast<EngineView*>(view); }
}  // namespace

extern "C" {

// A handle is allocated only around a live core, so a NULL properties pointer or a failed
// EngineCore::create both yield NULL.
DayvaneEngineRef DayvaneEngineCreate(const DayvaneEngineProperties* properties) {
    if (!properties) return nullptr;
    std::unique_ptr<EngineCore> core = EngineCore::create(*properties);
    if (!core) return nullptr;
    return new DayvaneEngine{std::move(core)};
}

void DayvaneEngineDestroy(DayvaneEngineRef engine) { delete engine; }

DayvaneViewControllerRef DayvaneViewControllerCreate(int width, int height, DayvaneEngineRef engine) {
    if (!engine) return nullptr;
    // Ownership is taken before the size check so that a rejected call still frees the engine:
    // with width -1, `owned` goes out of scope, deletes the engine and NULL is returned.
    std::unique_ptr<DayvaneEngine> owned(engine);
    if (width < 0 || height < 0) return nullptr;
    auto* controller = new DayvaneViewController;
    controller->view = owned->core->createView(width, height);
    controller->engine = std::move(owned);
    return controller;
}

void DayvaneViewControllerDestroy(DayvaneViewControllerRef controller) {
    if (!controller) return;
    // The core is shut down while the engine still exists; only then does deleting the controller
    // release the engine through its unique_ptr.
    controller->engine->core->shutdown();
    delete controller;
}

DayvaneEngineRef DayvaneViewControllerGetEngine(DayvaneViewControllerRef controller) {
    // The returned handle stays owned by the controller and lives only as long as it.
    return controller ? controller->engine.get() : nullptr;
}

DayvaneViewRef DayvaneViewControllerGetView(DayvaneViewControllerRef controller) {
    return controller ? asView(controller->view) : nullptr;
}

void DayvaneViewControllerForceRedraw(DayvaneViewControllerRef controller) {
    if (controller) controller->engine->core->forceRedraw();
}

int DayvaneViewControllerHandleTopLevelWindowMessage(DayvaneViewControllerRef controller, DayvaneNativeWindow window,
                                                     uint32_t message, uintptr_t wparam, intptr_t lparam,
                                                     intptr_t* result) {
    if (!controller) return 0;
    // The platform layer decides and fills *result; its bool is mapped to the 1 or 0 the C
    // interface expects.
    return dayvane::platform::handleTopLevelWindowMessage(controller->view, window, message, wparam, lparam, result)
               ? 1
               : 0;
}

DayvaneNativeWindow DayvaneViewGetNativeWindow(DayvaneViewRef view) {
    return view ? dayvane::platform::nativeWindow(fromView(view)) : nullptr;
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
    // When the reply's engine pointer is null, nothing is delivered. A missing payload becomes
    // "null" on success and an empty error text on failure.
    if (EngineCore* engine = reply->engine) {
        engine->deliverReply(reply->callback, reply->userData, success != 0,
                             payload_json ? std::string(payload_json) : std::string(success ? "null" : ""));
    }
    // The reply is freed in either case, so each reply handle can be sent exactly once.
    delete reply;
}

uint32_t DayvaneGetDpiForMonitor(void* monitor) { return dayvane::platform::dpiForMonitor(monitor); }

void DayvaneResyncOutputStreams(void) {
    // The engine writes through the C streams, which follow a reopened stdout/stderr already.
    std::fflush(stdout);
    // Flushing both streams pushes out anything buffered before the host's reopened streams take
    // over.
    std::fflush(stderr);
}

}  // extern "C"
