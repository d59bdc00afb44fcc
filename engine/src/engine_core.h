// The running engine: the app library it loaded, the plugins' message channels, the view and the
// next-frame callback.
//
// Owner: the host until it creates a view controller, then the controller (engine_api.cpp).
// Thread: the UI thread only. Failure: create() returns nullptr after writing the reason to
// standard error; everything else reports nothing.
#pragma once

#include "dayvane/app_binding.h"
#include "dayvane/engine.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace dayvane {
class EngineCore;
class EngineView;
struct BindingSlot;
}  // namespace dayvane

// The C interface's opaque registrar (engine.h) lives outside the namespace, as declared there.
struct DayvanePluginRegistrar {
    dayvane::EngineCore* engine = nullptr;
    std::string name;
};

namespace dayvane {

class EngineCore : public QObject {
    Q_OBJECT
public:
    // Creates the QApplication when the host has none, loads the app library named by the
    // properties (relative paths against the executable's directory) and resolves its two entry
    // points. The app starts once the event loop runs.
    static std::unique_ptr<EngineCore> create(const DayvaneEngineProperties& properties);
    ~EngineCore() override;

    DayvanePluginRegistrar* registrar(const std::string& pluginName);
    void setMessageHandler(const std::string& channel, DayvaneMessageHandler handler, void* userData);
    void setNextFrameCallback(DayvaneNextFrameCallback callback, void* userData);

    // The view, made once by the view controller at the given pixel size; owned here.
    EngineView* createView(int width, int height);
    EngineView* view() const;
    void forceRedraw();
    void reloadSystemFonts();

    // Stops the app: runs its shutdown hooks, then deletes the view with the app's root. Called
    // by the view controller's destruction; later calls do nothing.
    void shutdown();

    // The app's side (through the binding).
    void sendMessage(const char* channel, const char* method, const char* argumentsJson,
                     DayvaneAppReplyCallback callback, void* userData);
    void setRootView(QWidget* root);
    void reportUncaughtError(const char* line);
    void addShutdownHook(DayvaneAppShutdownHook hook, void* userData);

    // Delivers a plugin's answer to the app from the event loop.
    void deliverReply(DayvaneAppReplyCallback callback, void* userData, bool success, std::string payload);

private:
    EngineCore() = default;
    void runApp();
    void produceFrame();

    DayvaneAppRegisterPluginsFunction _registerPlugins = nullptr;
    DayvaneAppMainFunction _appMain = nullptr;
    BindingSlot* _binding = nullptr;
    std::map<std::string, std::unique_ptr<DayvanePluginRegistrar>> _registrars;
    std::map<std::string, std::pair<DayvaneMessageHandler, void*>> _handlers;
    std::vector<std::pair<DayvaneAppShutdownHook, void*>> _shutdownHooks;
    DayvaneNextFrameCallback _nextFrame = nullptr;
    void* _nextFrameUserData = nullptr;
    QPointer<EngineView> _view;
    bool _stopped = false;
};

}  // namespace dayvane
