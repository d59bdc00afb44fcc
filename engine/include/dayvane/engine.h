/*
 * The UI engine's interface to a host program.
 *
 * A host (host/linux over Qt, host/windows over Win32) creates one engine from a project record,
 * wraps it in a view controller of a given pixel size, embeds the controller's view in its
 * top-level window, registers native plugins through named registrars, and is told once when the
 * engine has rendered its next frame. Plain C so that a Win32 host built with any compiler can
 * call it.
 *
 * Thread: every function is called on the host's UI thread (the thread that runs the event or
 * message loop); callbacks arrive on that thread too.
 *
 * Ownership: DayvaneEngineCreate returns an engine the caller owns until it hands it to
 * DayvaneViewControllerCreate, which takes it over (also on failure). The controller owns the
 * engine and the view: DayvaneViewControllerDestroy stops the app and frees all of them.
 * Registrars and views are borrowed handles, valid while their engine lives.
 */
#ifndef DAYVANE_ENGINE_H_
#define DAYVANE_ENGINE_H_

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#if defined(DAYVANE_ENGINE_IMPLEMENTATION)
#define DAYVANE_ENGINE_EXPORT __declspec(dllexport)
#else
#define DAYVANE_ENGINE_EXPORT __declspec(dllimport)
#endif
#else
#define DAYVANE_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct DayvaneEngine* DayvaneEngineRef;
typedef struct DayvaneViewController* DayvaneViewControllerRef;
typedef struct DayvaneView* DayvaneViewRef;
typedef struct DayvanePluginRegistrar* DayvanePluginRegistrarRef;
typedef struct DayvaneMessageReply* DayvaneMessageReplyRef;

/*
 * Platform contract. Two handle kinds cross this interface as opaque pointers, and what they are
 * depends on the platform the engine library is built for:
 *
 *   platform  DayvaneNativeWindow (in and out)   monitor of DayvaneGetDpiForMonitor
 *   Windows   HWND                               HMONITOR
 *   Linux     QWidget* (a top-level or the view) QScreen*
 *
 * An engine library serves exactly one row; a host passes and receives only that row's kinds.
 * The Qt engine in this tree (engine/src) is built per platform: on Linux it serves the Linux
 * row, on Windows the Windows row (the view is a native child window that the host parents and
 * sizes; Qt runs on the host's thread, driven by the host's message loop). The Windows test
 * engine (host/windows/test_engine) serves the Windows row too, for the host's own tests.
 */
typedef void* DayvaneNativeWindow;

/*
 * What the engine needs to start the app. Paths are UTF-16 and may be relative: the engine
 * resolves them against the directory of the running executable, never the working directory.
 *
 * The layout is shared by every host and engine library (both hosts fill every field), so no
 * field is removed or reordered. Fields marked "reserved" belong to the delivery layout of an
 * engine that ships its own data files; the Qt engine (engine/src) ignores them, except that on
 * Windows it loads the fonts in the assets directory's "fonts" folder, and the Windows test
 * engine (host/windows/test_engine) echoes only the two reserved paths, so that tests can check
 * what the host built.
 */
typedef struct {
  size_t struct_size;                /* sizeof(DayvaneEngineProperties) */
  /* Reserved: the engine's assets directory, data\<assets directory>. */
  const char16_t* assets_path;
  /* Reserved: the engine's ICU data file, data\<ICU data file>; may name a missing file. */
  const char16_t* icu_data_path;
  const char16_t* app_library_path;  /* data\app.so (the Windows engine loads data\app.dll for it) */
  /* Reserved: an entry point other than the app's default (UTF-8); hosts pass "". The app
   * library exports one entry point (app_binding.h), so engines ignore it. */
  const char* entrypoint;
  int entrypoint_argc;
  const char** entrypoint_argv;      /* UTF-8; NULL when argc is 0 */
  /* Reserved: two engine tuning values; hosts pass 0 (engine default), engines ignore them. */
  int32_t setting_a;
  int32_t setting_b;
  /* Appended fields: read only when struct_size covers them. The host's company and product
   * names (UTF-8), handed to the app, which names its per-user settings folder after them. NULL
   * or "" when the host has none (a Windows host reads them from its version block instead). */
  const char* company_name;
  const char* product_name;
} DayvaneEngineProperties;

/* Returns NULL when the app library cannot be found or lacks its entry points (the reason is
 * written to standard error). */
DAYVANE_ENGINE_EXPORT DayvaneEngineRef DayvaneEngineCreate(const DayvaneEngineProperties* properties);

/* Destroys an engine that was never handed to a view controller. */
DAYVANE_ENGINE_EXPORT void DayvaneEngineDestroy(DayvaneEngineRef engine);

/* Takes over `engine`. Returns NULL when no view can be made; the engine is then destroyed. */
DAYVANE_ENGINE_EXPORT DayvaneViewControllerRef DayvaneViewControllerCreate(int width, int height,
                                                                           DayvaneEngineRef engine);
DAYVANE_ENGINE_EXPORT void DayvaneViewControllerDestroy(DayvaneViewControllerRef controller);
DAYVANE_ENGINE_EXPORT DayvaneEngineRef DayvaneViewControllerGetEngine(DayvaneViewControllerRef controller);
DAYVANE_ENGINE_EXPORT DayvaneViewRef DayvaneViewControllerGetView(DayvaneViewControllerRef controller);
DAYVANE_ENGINE_EXPORT void DayvaneViewControllerForceRedraw(DayvaneViewControllerRef controller);

/* Offers a message of the host's top-level window to the engine first. Returns non-zero when the
 * engine handled it, and then stores the message's result in *result. On Linux, where the host has
 * no window procedure, hosts offer nothing and the engine handles nothing. */
DAYVANE_ENGINE_EXPORT int DayvaneViewControllerHandleTopLevelWindowMessage(
    DayvaneViewControllerRef controller, DayvaneNativeWindow window, uint32_t message,
    uintptr_t wparam, intptr_t lparam, intptr_t* result);

DAYVANE_ENGINE_EXPORT DayvaneNativeWindow DayvaneViewGetNativeWindow(DayvaneViewRef view);

/* Calls `callback(user_data)` once, on the UI thread, after the engine has produced its next
 * frame (the app's first frame at start). A later call replaces a pending callback. */
typedef void (*DayvaneNextFrameCallback)(void* user_data);
DAYVANE_ENGINE_EXPORT void DayvaneEngineSetNextFrameCallback(DayvaneEngineRef engine,
                                                             DayvaneNextFrameCallback callback,
                                                             void* user_data);

DAYVANE_ENGINE_EXPORT void DayvaneEngineReloadSystemFonts(DayvaneEngineRef engine);

/* The registrar for one plugin; the same name gives the same registrar. */
DAYVANE_ENGINE_EXPORT DayvanePluginRegistrarRef DayvaneEngineGetPluginRegistrar(DayvaneEngineRef engine,
                                                                                const char* plugin_name);

/*
 * Message channels. A plugin handles a named channel; the app sends a method name with
 * arguments encoded as a JSON text (UTF-8) and awaits one reply. The handler must answer every
 * message exactly once through DayvaneMessageReplySend, now or later on the UI thread.
 */
typedef void (*DayvaneMessageHandler)(void* user_data, const char* method, const char* arguments_json,
                                      DayvaneMessageReplyRef reply);
/* Replaces the channel's handler; NULL removes it. A message to a channel without a handler
 * fails with "no handler for channel". */
DAYVANE_ENGINE_EXPORT void DayvanePluginRegistrarSetMessageHandler(DayvanePluginRegistrarRef registrar,
                                                                   const char* channel,
                                                                   DayvaneMessageHandler handler,
                                                                   void* user_data);
/* success != 0: payload_json is the result. success == 0: payload_json is an error text. */
DAYVANE_ENGINE_EXPORT void DayvaneMessageReplySend(DayvaneMessageReplyRef reply, int success,
                                                   const char* payload_json);

/* DPI of a monitor (96 = 100 %). `monitor` is an HMONITOR on Windows, a QScreen* on Linux (see
 * the platform contract above). */
DAYVANE_ENGINE_EXPORT uint32_t DayvaneGetDpiForMonitor(void* monitor);

/* Makes the engine's own output follow standard streams that the host has reopened. */
DAYVANE_ENGINE_EXPORT void DayvaneResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif

#endif /* DAYVANE_ENGINE_H_ */
