/*
 * Loads the app library, hands it a C binding and then forwards the app's calls to the plugins and
 * to the view. create() resolves paths against the executable, loads the library and fills a
 * BindingSlot that outlives the engine. It then queues runApp(), which calls the app's
 * plugin-registration function and then its main. The app's messages go through sendMessage() to
 * the handlers registered per channel, and answers come back queued through deliverReply().
 * setRootView() and forceRedraw() render a frame through produceFrame(), which fires the one-shot
 * next-frame callback; shutdown() cuts the binding off so that every later binding call does
 * nothing.
 */
#include "engine_core.h"

#include "engine_platform.h"
#include "engine_view.h"
#include "message_reply.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTimer>

#include <cstdio>
#include <list>

namespace dayvane {

// What the app library holds on to: the binding and the strings it points at. Slots live for the
// whole process (the app may keep the binding in its singletons); `engine` is cleared when the
// engine stops, which turns every binding function into a no-op.
struct BindingSlot {
    // The binding's string and argv pointers point into the fields below, so the slot must keep
    // one address; the list holds it by unique_ptr for that.
    DayvaneAppBinding binding{};
    std::vector<std::string> arguments;
    // Entries point at the c_str() of `arguments`, so they are filled only after `arguments` is
    // complete.
    std::vector<const char*> argv;
    std::string company;
    std::string product;
    std::string executable;
    EngineCore* engine = nullptr;
};

namespace {

// Function-local static list of every slot ever made; nothing here removes one, so a binding held
// by the app stays readable after its engine is gone.
std::list<std::unique_ptr<BindingSlot>>& bindingSlots() {
    static std::list<std::unique_ptr<BindingSlot>> all;
    return all;
}

// The binding's `engine` field is the BindingSlot itself, not the EngineCore, so a null result
// means the engine has stopped.
EngineCore* engineOf(void* slot) { return static_cast<BindingSlot*>(slot)->engine; }

void bindingSendMessage(void* slot, const char* channel, const char* method, const char* argumentsJson,
                        DayvaneAppReplyCallback callback, void* userData) {
    // After a stop the message is dropped and the callback never runs.
    if (EngineCore* engine = engineOf(slot)) engine->sendMessage(channel, method, argumentsJson, callback, userData);
}

void bindingSetRootView(void* slot, void* root) {
    auto* widget = static_cast<QWidget*>(root);
    if (EngineCore* engine = engineOf(slot)) {
        engine->setRootView(widget);
    } else {
        // The app hands over the root in either case, so after a stop it is deleted here instead
        // of leaking.
        delete widget;
    }
}

void bindingReportUncaughtError(void* slot, const char* line) {
    if (EngineCore* engine = engineOf(slot)) {
        engine->reportUncaughtError(line);
    } else {
        // After a stop the line still reaches standard error, in the same format EngineCore uses.
        std::fprintf(stderr, "%s\n", line ? line : "");
        std::fflush(stderr);
    }
}

void bindingAddShutdownHook(void* slot, DayvaneAppShutdownHook hook, void* userData) {
    if (EngineCore* engine = engineOf(slot)) engine->addShutdownHook(hook, userData);
}

void fail(const QString& reason) {
    std::fprintf(stderr, "dayvane engine: %s\n", reason.toLocal8Bit().constData());
    std::fflush(stderr);
}

// A null pointer yields an empty QString, which callers treat as "not given".
QString fromUtf16(const char16_t* text) { return text ? QString::fromUtf16(text) : QString(); }
std::string textOr(const char* text) { return text ? std::string(text) : std::string(); }

// Paths in the project are relative to the executable's directory, never the working directory.
QString resolveAgainstExecutable(const QString& path) {
    // Backslashes become slashes before the join; e.g. "..\lib\app.so" with the executable in
    // /opt/d/bin resolves to /opt/d/lib/app.so.
    if (QDir::isAbsolutePath(path)) return QDir::cleanPath(path);
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QDir::fromNativeSeparators(path)));
}

// The QApplication the engine makes when its host has none; it keeps argc/argv alive.
bool ensureApplication() {
    // A host's own QApplication is reused as it is.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) return true;
    // A QCoreApplication or QGuiApplication cannot host widgets, and a second application object
    // cannot be made.
    if (QCoreApplication::instance()) {
        fail(QStringLiteral("the host created a non-widget application object"));
        return false;
    }
    // QApplication keeps references to argc and argv, so they are static and live for the process.
    static int argc = 1;
    static char name[] = "dayvane";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    return true;
}

}  // namespace

std::unique_ptr<EngineCore> EngineCore::create(const DayvaneEngineProperties& properties) {
    // struct_size tells which fields the host's struct has; everything before company_name is
    // required.
    if (properties.struct_size < offsetof(DayvaneEngineProperties, company_name)) {
        fail(QStringLiteral("engine properties too small"));
        return nullptr;
    }
    // A host built before the names were appended passes none.
    const bool hasNames = properties.struct_size >= offsetof(DayvaneEngineProperties, product_name) + sizeof(const char*);
    // The application must exist before prepareApplication and the library load, which may use Qt.
    if (!ensureApplication()) return nullptr;
    const QString assets = fromUtf16(properties.assets_path);
    // An empty assets path stays empty instead of being resolved, so the platform code sees that
    // no folder was given.
    platform::prepareApplication(assets.isEmpty() ? QString() : resolveAgainstExecutable(assets));

    const QString relative = fromUtf16(properties.app_library_path);
    if (relative.isEmpty()) {
        fail(QStringLiteral("no app library named"));
        return nullptr;
    }
    // The platform maps the name, e.g. "app.so" becomes "app.dll" on Windows.
    const QString path = platform::appLibraryFile(resolveAgainstExecutable(relative));
    if (!QFileInfo(path).isFile()) {
        fail(QStringLiteral("app library %1 not found").arg(path));
        return nullptr;
    }
    QLibrary library(path);
    if (!library.load()) {
        fail(QStringLiteral("cannot load app library %1: %2").arg(path, library.errorString()));
        return nullptr;
    }
    // The library stays loaded for the rest of the process: the app's static objects (its
    // singletons) outlive the engine.
    auto registerPlugins = reinterpret_cast<DayvaneAppRegisterPluginsFunction>(
        library.resolve(DAYVANE_APP_REGISTER_PLUGINS_SYMBOL));
    auto appMain = reinterpret_cast<DayvaneAppMainFunction>(library.resolve(DAYVANE_APP_MAIN_SYMBOL));
    // Both entry points are required; no engine is made when either is missing.
    if (!registerPlugins || !appMain) {
        fail(QStringLiteral("app library %1 lacks %2 or %3")
                 .arg(path, QStringLiteral(DAYVANE_APP_REGISTER_PLUGINS_SYMBOL), QStringLiteral(DAYVANE_APP_MAIN_SYMBOL)));
        return nullptr;
    }

    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<EngineCore> engine(new EngineCore);
    engine->_registerPlugins = registerPlugins;
    engine->_appMain = appMain;

    auto slot = std::make_unique<BindingSlot>();
    // A null argv keeps the count but gives empty strings; a count of zero or less gives no
    // arguments.
    for (int i = 0; i < properties.entrypoint_argc; ++i) {
        slot->arguments.push_back(properties.entrypoint_argv ? textOr(properties.entrypoint_argv[i]) : std::string());
    }
    for (const std::string& argument : slot->arguments) slot->argv.push_back(argument.c_str());
    // Trailing null as in main's argv; binding.argc does not count it.
    slot->argv.push_back(nullptr);
    // Hosts whose struct ends before the names get empty strings, never null pointers.
    slot->company = hasNames ? textOr(properties.company_name) : std::string();
    slot->product = hasNames ? textOr(properties.product_name) : std::string();
    slot->executable = QCoreApplication::applicationFilePath().toStdString();
    slot->engine = engine.get();
    DayvaneAppBinding& binding = slot->binding;
    binding.struct_size = sizeof(DayvaneAppBinding);
    // The binding's opaque pointer is the slot, which the binding functions read through
    // engineOf().
    binding.engine = slot.get();
    binding.argc = static_cast<int>(slot->arguments.size());
    binding.argv = slot->argv.data();
    binding.company_name = slot->company.c_str();
    binding.product_name = slot->product.c_str();
    binding.executable_path = slot->executable.c_str();
    binding.send_message = bindingSendMessage;
    binding.set_root_view = bindingSetRootView;
    binding.report_uncaught_error = bindingReportUncaughtError;
    binding.add_shutdown_hook = bindingAddShutdownHook;
    engine->_binding = slot.get();
    // The slot now belongs to the global list and outlives the engine; the engine keeps only a raw
    // pointer.
    bindingSlots().push_back(std::move(slot));

    // The hook and main run from the event loop, so the host has registered its plugins and
    // embedded the view by then.
    QTimer::singleShot(0, engine.get(), [e = engine.get()] { e->runApp(); });
    // The timer uses the engine as its context, so the app never starts if the engine is destroyed
    // before the event loop runs.
    return engine;
}

// Destruction stops the app if shutdown() was not called first.
EngineCore::~EngineCore() { shutdown(); }

void EngineCore::runApp() {
    if (_stopped) return;
    _registerPlugins(&_binding->binding);
    // Checked again because registering plugins runs app and plugin code that may have stopped the
    // engine.
    if (_stopped) return;
    _appMain(&_binding->binding);
}

// One registrar per plugin name, made on first request; later requests for that name return the
// same pointer, which the engine owns.
DayvanePluginRegistrar* EngineCore::registrar(const std::string& pluginName) {
    auto& entry = _registrars[pluginName];
    if (!entry) {
        entry = std::make_unique<DayvanePluginRegistrar>();
        entry->engine = this;
        entry->name = pluginName;
    }
    return entry.get();
}

void EngineCore::setMessageHandler(const std::string& channel, DayvaneMessageHandler handler, void* userData) {
    // A null handler unregisters the channel; a new one replaces any earlier handler for that
    // channel.
    if (handler) {
        _handlers[channel] = {handler, userData};
    } else {
        _handlers.erase(channel);
    }
}

// Only one callback is pending; a second call replaces the first before it fires.
void EngineCore::setNextFrameCallback(DayvaneNextFrameCallback callback, void* userData) {
    _nextFrame = callback;
    _nextFrameUserData = userData;
}

EngineView* EngineCore::createView(int width, int height) {
    // The view is made once; later calls only resize it. If it was deleted elsewhere, the QPointer
    // is null and a new one is made.
    if (!_view) _view = new EngineView;
    _view->resize(width, height);
    return _view;
}

EngineView* EngineCore::view() const { return _view; }

void EngineCore::forceRedraw() {
    if (!_view) return;
    _view->update();
    // Without a root no frame is produced, so a pending next-frame callback keeps waiting.
    if (_view->root()) produceFrame();
}

void EngineCore::reloadSystemFonts() {
    platform::reloadSystemFonts();
    if (!_view || !_view->root()) return;
    // Widgets pick the new fonts up when they are laid out and painted again.
    _view->root()->updateGeometry();
    _view->root()->update();
}

void EngineCore::shutdown() {
    // Makes shutdown idempotent; the destructor calls it again.
    if (_stopped) return;
    _stopped = true;
    // Cleared before the hooks run, so a hook calling back into the binding does nothing.
    if (_binding) _binding->engine = nullptr;
    // Hooks run in reverse order of adding: the last one added runs first.
    for (auto it = _shutdownHooks.rbegin(); it != _shutdownHooks.rend(); ++it) it->first(it->second);
    _shutdownHooks.clear();
    _handlers.clear();
    // Deleting the view also deletes the root, its child; if the view is already gone the QPointer
    // is null.
    delete _view.data();
}

void EngineCore::sendMessage(const char* channel, const char* method, const char* argumentsJson,
                             DayvaneAppReplyCallback callback, void* userData) {
    // After a stop the callback is never answered.
    if (_stopped) return;
    auto it = _handlers.find(textOr(channel));
    if (it == _handlers.end()) {
        // An unknown channel still gets an answer: a failure with this text, delivered from the
        // event loop.
        deliverReply(callback, userData, false, "no handler for channel");
        return;
    }
    // The reply keeps the engine through a QPointer, so an answer after the engine is gone is
    // detected.
    auto* reply = new DayvaneMessageReply;
    reply->engine = this;
    reply->callback = callback;
    reply->userData = userData;
    const std::string methodText = textOr(method);
    // Null arguments become the JSON text "null"; a null method becomes an empty string.
    const std::string arguments = argumentsJson ? std::string(argumentsJson) : std::string("null");
    // Both strings live only for this call; a handler that answers later must copy them.
    it->second.first(it->second.second, methodText.c_str(), arguments.c_str(), reply);
}

void EngineCore::deliverReply(DayvaneAppReplyCallback callback, void* userData, bool success, std::string payload) {
    // A null callback means the sender wants no answer, so nothing is queued.
    if (!callback) return;
    // Always from the event loop: the app may still be inside send_message.
    QMetaObject::invokeMethod(
        this,
        [this, callback, userData, success, payload = std::move(payload)] {
            // Skipped if the engine stopped while the answer was queued; success goes out as 1 or
            // 0.
            if (!_stopped) callback(userData, success ? 1 : 0, payload.c_str());
        },
        Qt::QueuedConnection);
}

void EngineCore::setRootView(QWidget* root) {
    // A root that arrives before the view gets a view of size 0×0, resized later by createView.
    if (!_view) createView(0, 0);
    _view->setRoot(root);
    // Renders at once, which also fires a next-frame callback that is already pending.
    produceFrame();
}

void EngineCore::reportUncaughtError(const char* line) {
    std::fprintf(stderr, "%s\n", line ? line : "");
    std::fflush(stderr);
}

void EngineCore::addShutdownHook(DayvaneAppShutdownHook hook, void* userData) {
    // Null hooks are ignored, so shutdown() never calls a null pointer.
    if (hook) _shutdownHooks.emplace_back(hook, userData);
}

void EngineCore::produceFrame() {
    if (!_view || !_view->root()) return;
    // The image is discarded; rendering is what settles the widget tree before the window shows.
    _view->renderFrame();
    if (!_nextFrame) return;
    // Cleared before the call, so the callback fires once and may register a new one without
    // having it wiped.
    DayvaneNextFrameCallback callback = std::exchange(_nextFrame, nullptr);
    void* userData = std::exchange(_nextFrameUserData, nullptr);
    callback(userData);
}

}  // namespace dayvane
