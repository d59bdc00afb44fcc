// The test engine: see test_engine_control.h.
#include <windows.h>
#include <shellscalingapi.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "dayvane/engine.h"
#include "test_engine_control.h"

// A registrar remembers its engine and its plugin name.
struct DayvanePluginRegistrar {
    DayvaneEngine* engine = nullptr;
    std::string name;
};

// registrars and handlers are keyed by name, so repeated requests reuse one entry. nextFrame is
// one-shot, and firstFrameReported makes "first frame" print once per engine.
struct DayvaneEngine {
    std::map<std::string, DayvanePluginRegistrar> registrars;
    std::map<std::string, std::pair<DayvaneMessageHandler, void*>> handlers;
    DayvaneNextFrameCallback nextFrame = nullptr;
    void* nextFrameUserData = nullptr;
    bool firstFrameReported = false;
};

// frameDc is a memory DC holding the last rendered frame, which WM_PAINT copies out.
// previousBitmap is the bitmap frameDc held before frameBitmap; it is selected back in before
// frameBitmap is deleted.
struct DayvaneView {
    HWND window = nullptr;
    HDC frameDc = nullptr;
    HBITMAP frameBitmap = nullptr;
    HGDIOBJ previousBitmap = nullptr;
    int frames = 0;
};

// The controller owns both the engine and the view, and DayvaneViewControllerDestroy frees them
// together.
struct DayvaneViewController {
    DayvaneEngine* engine = nullptr;
    DayvaneView view;
};

// Created for each sent message and freed by DayvaneMessageReplySend, after which the handler must
// not use it.
struct DayvaneMessageReply {
    DayvaneTestEngineReplyCallback onReply = nullptr;
    void* userData = nullptr;
};

namespace {

constexpr const wchar_t* kViewClassName = L"DAYVANE_TEST_ENGINE_VIEW";
// A private message posted to the view, so that drawing happens from the message loop rather than
// inside the caller.
constexpr UINT kRenderMessage = WM_APP + 7;

// A process-wide record of what the host did, read through the DayvaneTestEngine queries and
// cleared by DayvaneTestEngineReset. A handledMessage of 0 means no message is claimed; the three
// strings are comma-separated lists in call order.
struct Observations {
    bool failViewCreation = false;
    uint32_t handledMessage = 0;
    intptr_t handledResult = 0;
    int framesRendered = 0;
    int liveControllers = 0;
    int fontReloads = 0;
    std::map<uint32_t, int> offered;
    std::string registrars;
    std::string channels;
    std::string arguments;
};

Observations& Observed() {
    static Observations observations;
    return observations;
}

// Only the exact value "1" counts; "true" or "01" leave the flag off.
bool EnvironmentFlag(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string(value) == "1";
}

// Each line is flushed so it appears at once even when standard output is a pipe or a file.
void Say(const std::string& line) {
    std::printf("test engine: %s\n", line.c_str());
    std::fflush(stdout);
}

// Joins with commas: appending "a" then "b" to "" gives "a,b".
void Append(std::string& list, const std::string& item) {
    if (!list.empty()) list += ",";
    list += item;
}

// Draws one frame at the view's current size into a fresh DIB section and schedules a repaint to
// show it. It then reports the first frame and fires any pending next-frame callback.
void Render(DayvaneViewController* controller) {
    DayvaneView& view = controller->view;
    RECT client{};
    ::GetClientRect(view.window, &client);
    // An empty client area is drawn as 1 by 1.
    const int width = client.right > 0 ? client.right : 1;
    const int height = client.bottom > 0 ? client.bottom : 1;
    if (view.frameDc == nullptr) view.frameDc = ::CreateCompatibleDC(nullptr);
    if (view.frameBitmap != nullptr) {
        ::SelectObject(view.frameDc, view.previousBitmap);
        ::DeleteObject(view.frameBitmap);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, with row 0 at the top.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    view.frameBitmap = ::CreateDIBSection(view.frameDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    view.previousBitmap = ::SelectObject(view.frameDc, view.frameBitmap);
    RECT all{0, 0, width, height};
    HBRUSH background = ::CreateSolidBrush(RGB(0xFC, 0xE4, 0xEC));
    ::FillRect(view.frameDc, &all, background);
    ::DeleteObject(background);
    ::SetBkMode(view.frameDc, TRANSPARENT);
    ::DrawTextW(view.frameDc, L"Dayvane (test engine)", -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ++view.frames;
    ++Observed().framesRendered;
    ::InvalidateRect(view.window, nullptr, FALSE);

    DayvaneEngine* engine = controller->engine;
    const bool first = !engine->firstFrameReported;
    if (first) {
        engine->firstFrameReported = true;
        Say("first frame");
    }
    // The callback is copied and cleared before it is called, so it fires once and may register a
    // new one for a later frame.
    DayvaneNextFrameCallback callback = engine->nextFrame;
    void* userData = engine->nextFrameUserData;
    engine->nextFrame = nullptr;
    engine->nextFrameUserData = nullptr;
    if (callback != nullptr) callback(userData);
    // Only the first frame can close the window, by posting WM_CLOSE to the view's top-level
    // ancestor.
    if (first && EnvironmentFlag("DAYVANE_TEST_ENGINE_CLOSE_AFTER_FIRST_FRAME")) {
        ::PostMessageW(::GetAncestor(view.window, GA_ROOT), WM_CLOSE, 0, 0);
    }
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // The controller pointer is set after the window is created and cleared before it is
    // destroyed, so messages outside that span see null and draw nothing.
    auto* controller = reinterpret_cast<DayvaneViewController*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case kRenderMessage:
            if (controller != nullptr) Render(controller);
            return 0;
        // A resize posts a render instead of drawing inline, so the frame is drawn at whatever
        // size is current when the posted message runs.
        case WM_SIZE:
            ::PostMessageW(window, kRenderMessage, 0, 0);
            return 0;
        // Returning 1 reports the background as erased, so the old frame is not wiped before
        // WM_PAINT copies the new one.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            HDC dc = ::BeginPaint(window, &paint);
            // Before the first frame there is no frame DC, and the paint only validates the area.
            if (controller != nullptr && controller->view.frameDc != nullptr) {
                RECT client{};
                ::GetClientRect(window, &client);
                ::BitBlt(dc, 0, 0, client.right, client.bottom, controller->view.frameDc, 0, 0, SRCCOPY);
            }
            ::EndPaint(window, &paint);
            return 0;
        }
        default:
            return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

void RegisterViewClass() {
    // A failed registration leaves the flag false, so the next call tries again.
    static bool registered = false;
    if (registered) return;
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = ViewProc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kViewClassName;
    registered = ::RegisterClassW(&windowClass) != 0;
}

}  // namespace

extern "C" {

DayvaneEngineRef DayvaneEngineCreate(const DayvaneEngineProperties* properties) {
    // Hosts built before the name fields were appended pass a shorter record.
    if (properties == nullptr || properties->struct_size < offsetof(DayvaneEngineProperties, company_name)) {
        return nullptr;
    }
    // Non-ASCII characters become '?', so a path containing "é" logs it as "?".
    const auto utf8 = [](const char16_t* text) {
        std::string narrow;
        for (; text != nullptr && *text != 0; ++text) narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
        return narrow;
    };
    Say("app library [" + utf8(properties->app_library_path) + "] assets [" + utf8(properties->assets_path) +
        "] icu data [" + utf8(properties->icu_data_path) + "]");
    // The names are logged only when the record reaches the end of product_name.
    if (properties->struct_size >= offsetof(DayvaneEngineProperties, product_name) + sizeof(const char*)) {
        const auto text = [](const char* value) { return std::string(value != nullptr ? value : "(null)"); };
        Say("names [" + text(properties->company_name) + "] [" + text(properties->product_name) + "]");
    }
    Observed().arguments.clear();
    for (int i = 0; i < properties->entrypoint_argc; ++i) {
        Append(Observed().arguments, properties->entrypoint_argv[i]);
        Say(std::string("argument [") + properties->entrypoint_argv[i] + "]");
    }
    return new DayvaneEngine;
}

void DayvaneEngineDestroy(DayvaneEngineRef engine) { delete engine; }

// Takes ownership of the engine: every failure path deletes it, so the caller must not destroy it
// again.
DayvaneViewControllerRef DayvaneViewControllerCreate(int width, int height, DayvaneEngineRef engine) {
    if (engine == nullptr) return nullptr;
    if (Observed().failViewCreation || EnvironmentFlag("DAYVANE_TEST_ENGINE_NO_VIEW")) {
        delete engine;
        return nullptr;
    }
    RegisterViewClass();
    auto* controller = new DayvaneViewController;
    controller->engine = engine;
    // The view is created as a child of HWND_MESSAGE, so it needs no visible parent yet.
    controller->view.window = ::CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                                HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (controller->view.window == nullptr) {
        delete engine;
        delete controller;
        return nullptr;
    }
    ::SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
    // liveControllers rises here and falls in DayvaneViewControllerDestroy, so it counts
    // controllers not yet destroyed.
    ++Observed().liveControllers;
    return controller;
}

// Clearing the window's pointer before DestroyWindow keeps ViewProc away from the controller while
// it is destroyed. The engine is freed with the controller.
void DayvaneViewControllerDestroy(DayvaneViewControllerRef controller) {
    if (controller == nullptr) return;
    ::SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, 0);
    ::DestroyWindow(controller->view.window);
    if (controller->view.frameDc != nullptr) {
        if (controller->view.frameBitmap != nullptr) {
            ::SelectObject(controller->view.frameDc, controller->view.previousBitmap);
            ::DeleteObject(controller->view.frameBitmap);
        }
        ::DeleteDC(controller->view.frameDc);
    }
    delete controller->engine;
    delete controller;
    --Observed().liveControllers;
    Say("view controller destroyed");
}

DayvaneEngineRef DayvaneViewControllerGetEngine(DayvaneViewControllerRef controller) { return controller->engine; }

DayvaneViewRef DayvaneViewControllerGetView(DayvaneViewControllerRef controller) { return &controller->view; }

void DayvaneViewControllerForceRedraw(DayvaneViewControllerRef controller) {
    ::PostMessageW(controller->view.window, kRenderMessage, 0, 0);
}

// Every offer is counted by message number. Only the message set through
// DayvaneTestEngineSetHandledMessage is claimed, with its preset result.
int DayvaneViewControllerHandleTopLevelWindowMessage(DayvaneViewControllerRef /*controller*/,
                                                     DayvaneNativeWindow /*window*/, uint32_t message,
                                                     uintptr_t /*wparam*/, intptr_t /*lparam*/, intptr_t* result) {
    ++Observed().offered[message];
    if (Observed().handledMessage == 0 || message != Observed().handledMessage) return 0;
    *result = Observed().handledResult;
    return 1;
}

DayvaneNativeWindow DayvaneViewGetNativeWindow(DayvaneViewRef view) { return view->window; }

// A new callback replaces any pending one.
void DayvaneEngineSetNextFrameCallback(DayvaneEngineRef engine, DayvaneNextFrameCallback callback, void* user_data) {
    engine->nextFrame = callback;
    engine->nextFrameUserData = user_data;
}

void DayvaneEngineReloadSystemFonts(DayvaneEngineRef /*engine*/) { ++Observed().fontReloads; }

// operator[] creates the registrar on its first request. std::map entries keep their address, so
// the returned pointer stays valid for the engine's life; every request is recorded, repeats
// included.
DayvanePluginRegistrarRef DayvaneEngineGetPluginRegistrar(DayvaneEngineRef engine, const char* plugin_name) {
    const std::string name(plugin_name);
    Append(Observed().registrars, name);
    Say("registrar " + name);
    DayvanePluginRegistrar& registrar = engine->registrars[name];
    registrar.engine = engine;
    registrar.name = name;
    return &registrar;
}

// A null handler removes the channel. Any other handler replaces the earlier one and is appended
// to the channel list each time.
void DayvanePluginRegistrarSetMessageHandler(DayvanePluginRegistrarRef registrar, const char* channel,
                                             DayvaneMessageHandler handler, void* user_data) {
    const std::string name(channel);
    if (handler == nullptr) {
        registrar->engine->handlers.erase(name);
        return;
    }
    registrar->engine->handlers[name] = {handler, user_data};
    Append(Observed().channels, name);
    Say("channel " + name);
}

// The reply is freed after the callback, whether or not a callback was given.
void DayvaneMessageReplySend(DayvaneMessageReplyRef reply, int success, const char* payload_json) {
    if (reply->onReply != nullptr) reply->onReply(reply->userData, success, payload_json);
    delete reply;
}

// Uses the monitor's effective DPI when available, else the screen's horizontal DPI, else 96.
uint32_t DayvaneGetDpiForMonitor(void* monitor) {
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (SUCCEEDED(::GetDpiForMonitor(static_cast<HMONITOR>(monitor), MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) && dpiX != 0) {
        return dpiX;
    }
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<uint32_t>(dpi) : 96;
}

// Does nothing in this engine.
void DayvaneResyncOutputStreams(void) {}

// Replaces the whole record, so the failure switch and the claimed message are cleared along with
// the counts.
void DayvaneTestEngineReset(void) { Observed() = Observations{}; }

void DayvaneTestEngineSetFailViewCreation(int fail) { Observed().failViewCreation = fail != 0; }

void DayvaneTestEngineSetHandledMessage(uint32_t message, intptr_t result) {
    Observed().handledMessage = message;
    Observed().handledResult = result;
}

int DayvaneTestEngineFramesRendered(void) { return Observed().framesRendered; }
int DayvaneTestEngineLiveViewControllers(void) { return Observed().liveControllers; }
int DayvaneTestEngineFontReloads(void) { return Observed().fontReloads; }
// operator[] adds a zero entry for a message never offered, so such a query answers 0.
int DayvaneTestEngineMessagesOffered(uint32_t message) { return Observed().offered[message]; }
// The pointer stays valid only until this list next changes or the record is reset.
const char* DayvaneTestEngineRegistrarsRequested(void) { return Observed().registrars.c_str(); }
const char* DayvaneTestEngineChannelsHandled(void) { return Observed().channels.c_str(); }
const char* DayvaneTestEngineArguments(void) { return Observed().arguments.c_str(); }

// Delivers a message to the channel's handler, which takes the reply and must send it. An unknown
// channel is answered at once with failure and the text "no handler for channel".
void DayvaneTestEngineSendMessage(DayvaneEngineRef engine, const char* channel, const char* method,
                                  const char* arguments_json, DayvaneTestEngineReplyCallback on_reply,
                                  void* user_data) {
    auto* reply = new DayvaneMessageReply{on_reply, user_data};
    const auto it = engine->handlers.find(channel);
    if (it == engine->handlers.end()) {
        DayvaneMessageReplySend(reply, 0, "no handler for channel");
        return;
    }
    it->second.first(it->second.second, method, arguments_json, reply);
}

}  // extern "C"
