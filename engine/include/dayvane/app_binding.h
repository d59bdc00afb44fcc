/*
 * The interface between the UI engine and the app library (data/app.so) it loads.
 *
 * The app library exports exactly two functions, looked up by name: the registration hook
 * (DayvaneAppRegisterPlugins) and the entry point (DayvaneAppMain). The engine calls each once,
 * on its UI thread, after the event loop has started: first the hook, then main. Both receive a
 * binding through which the app reaches the engine; the app never links the engine or a plugin.
 *
 * Lifetime: the binding stays readable for the whole process. After the engine has been
 * destroyed its functions do nothing: messages are dropped (their replies never come) and a root
 * view handed over is deleted at once.
 *
 * Thread: every function is called on the UI thread; reply callbacks arrive there too, always
 * later from the event loop, never from inside send_message.
 */
#ifndef DAYVANE_APP_BINDING_H_
#define DAYVANE_APP_BINDING_H_

#include <stddef.h>

#if defined(_WIN32)
#define DAYVANE_APP_EXPORT __declspec(dllexport)
#else
#define DAYVANE_APP_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* success != 0: payload_json is the JSON result. success == 0: payload_json is an error text. */
typedef void (*DayvaneAppReplyCallback)(void* user_data, int success, const char* payload_json);
typedef void (*DayvaneAppShutdownHook)(void* user_data);

typedef struct DayvaneAppBinding {
  size_t struct_size; /* sizeof(DayvaneAppBinding) */
  void* engine;       /* opaque; the first argument of every function below */

  /* The entry-point arguments the host collected (UTF-8), in order. */
  int argc;
  const char* const* argv;

  /* The host's names (UTF-8, "" when unknown) and the running program's path. */
  const char* company_name;
  const char* product_name;
  const char* executable_path;

  /* Sends `method` with `arguments_json` to the plugin handling `channel`; `callback` receives
   * the one reply (or the error "no handler for channel"). */
  void (*send_message)(void* engine, const char* channel, const char* method, const char* arguments_json,
                       DayvaneAppReplyCallback callback, void* user_data);
  /* Hands the app's root view (a QWidget* on Linux) to the engine, which takes it over, shows it
   * in its view and renders the first frame. A later root replaces the earlier one. */
  void (*set_root_view)(void* engine, void* root_view);
  /* Reports an error that no app flow handled: one line, without its newline. */
  void (*report_uncaught_error)(void* engine, const char* line);
  /* Runs `hook(user_data)` when the engine is destroyed, before the root view is deleted; hooks
   * run in the reverse order of their registration. */
  void (*add_shutdown_hook)(void* engine, DayvaneAppShutdownHook hook, void* user_data);
} DayvaneAppBinding;

#define DAYVANE_APP_REGISTER_PLUGINS_SYMBOL "DayvaneAppRegisterPlugins"
#define DAYVANE_APP_MAIN_SYMBOL "DayvaneAppMain"

/* The registration hook: installs the app-side parts of the platform services. */
typedef void (*DayvaneAppRegisterPluginsFunction)(const DayvaneAppBinding* binding);
/* The entry point: starts the app's entry sequence and returns at its first wait. */
typedef void (*DayvaneAppMainFunction)(const DayvaneAppBinding* binding);

#ifdef __cplusplus
}
#endif

#endif /* DAYVANE_APP_BINDING_H_ */
