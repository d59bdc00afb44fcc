/* The notifier plugin library's registration function: hands the plugin's channel handler to the
 * engine through the registrar the host obtained for it. Called once, on the UI thread. */
#ifndef DAYVANE_NOTIFIER_PLUGIN_H_
#define DAYVANE_NOTIFIER_PLUGIN_H_

#include "dayvane/engine.h"

#if defined(_WIN32)
#define DAYVANE_NOTIFIER_PLUGIN_EXPORT __declspec(dllexport)
#else
#define DAYVANE_NOTIFIER_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

DAYVANE_NOTIFIER_PLUGIN_EXPORT void DayvaneNotifierPluginRegister(DayvanePluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif

#endif
