// The notifier plugin on Windows: serves "dayvane/notifier" with a notification-area icon whose
// balloon carries each reminder (Windows 10 and later show it as a toast).
//   "setup" {"appName","shortcutPolicy"} -> true (the app name becomes the icon's tooltip);
//   "show"  {"identifier","title","subtitle","body","silent",...} -> null once the balloon is
//           handed to the shell, or an error reply when the shell refuses it.
// The icon is added for the first balloon and removed when the balloon is dismissed or times out.
// Thread: the engine's UI thread, which must pump messages (the icon's window lives there).
#pragma once

#include "dayvane/engine.h"

#if defined(DAYVANE_NOTIFIER_PLUGIN_IMPLEMENTATION)
#define DAYVANE_NOTIFIER_PLUGIN_EXPORT __declspec(dllexport)
#else
#define DAYVANE_NOTIFIER_PLUGIN_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

DAYVANE_NOTIFIER_PLUGIN_EXPORT void DayvaneNotifierPluginRegister(DayvanePluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
