// The URL launcher plugin on Windows: serves "dayvane/url_launcher".
//   "canLaunch" {"url"} -> true when the URL's scheme has an "open" command registered
//                          (AssocQueryStringW);
//   "launch"    {"url"} -> true when the shell started the scheme's handler (ShellExecuteW).
// Only text that starts with a scheme of two or more characters counts as a URL, so a local path
// such as C:\tool.exe is never started. Bad arguments get an error reply.
// Thread: the engine's UI thread.
#pragma once

#include "dayvane/engine.h"

#if defined(DAYVANE_URL_LAUNCHER_PLUGIN_IMPLEMENTATION)
#define DAYVANE_URL_LAUNCHER_PLUGIN_EXPORT __declspec(dllexport)
#else
#define DAYVANE_URL_LAUNCHER_PLUGIN_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

DAYVANE_URL_LAUNCHER_PLUGIN_EXPORT void DayvaneUrlLauncherPluginRegister(DayvanePluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
