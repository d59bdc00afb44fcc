// Preloaded into the dayvane program by its end-to-end tests (LD_PRELOAD): reports on standard
// output, as "TRACE ..." lines, the engine calls the host makes and every window it maps, then
// passes each call on unchanged. This is how the tests see the order of start-up steps that leave
// no other trace.
#include "dayvane/engine.h"

#include <dlfcn.h>
#include <string>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

void trace(const std::string& line) {
    const std::string text = "TRACE " + line + "\n";
    ssize_t ignored = write(1, text.data(), text.size());
    (void)ignored;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

std::string quoted(const char* text) {
    std::string out = "\"";
    for (const char* c = text; c && *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + "\"";
}

}  // namespace

extern "C" {

DayvaneEngineRef DayvaneEngineCreate(const DayvaneEngineProperties* properties) {
    std::string arguments = "[";
    for (int i = 0; i < properties->entrypoint_argc; ++i) {
        arguments += (i ? "," : "") + quoted(properties->entrypoint_argv[i]);
    }
    trace("engine arguments " + arguments + "]");
    trace("engine names " + quoted(properties->company_name) + " " + quoted(properties->product_name));
    static auto real = next<DayvaneEngineRef (*)(const DayvaneEngineProperties*)>("DayvaneEngineCreate");
    return real(properties);
}

DayvanePluginRegistrarRef DayvaneEngineGetPluginRegistrar(DayvaneEngineRef engine, const char* name) {
    trace(std::string("registrar ") + name);
    static auto real = next<DayvanePluginRegistrarRef (*)(DayvaneEngineRef, const char*)>("DayvaneEngineGetPluginRegistrar");
    return real(engine, name);
}

DayvaneNativeWindow DayvaneViewGetNativeWindow(DayvaneViewRef view) {
    trace("embed view");
    static auto real = next<DayvaneNativeWindow (*)(DayvaneViewRef)>("DayvaneViewGetNativeWindow");
    return real(view);
}

xcb_void_cookie_t xcb_map_window(xcb_connection_t* connection, xcb_window_t window) {
    trace("map window " + std::to_string(window));
    static auto real = next<xcb_void_cookie_t (*)(xcb_connection_t*, xcb_window_t)>("xcb_map_window");
    return real(connection, window);
}

xcb_void_cookie_t xcb_map_window_checked(xcb_connection_t* connection, xcb_window_t window) {
    trace("map window " + std::to_string(window));
    static auto real = next<xcb_void_cookie_t (*)(xcb_connection_t*, xcb_window_t)>("xcb_map_window_checked");
    return real(connection, window);
}

}  // extern "C"
