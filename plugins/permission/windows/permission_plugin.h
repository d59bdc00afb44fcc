// The permission plugin on Windows. Registered for parity with the other desktop builds; the app
// never calls it, and Windows asks for no run-time permission the app needs, so it adds nothing.
#pragma once

#include "dayvane/engine.h"

#if defined(DAYVANE_PERMISSION_PLUGIN_IMPLEMENTATION)
#define DAYVANE_PERMISSION_PLUGIN_EXPORT __declspec(dllexport)
#else
#define DAYVANE_PERMISSION_PLUGIN_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

DAYVANE_PERMISSION_PLUGIN_EXPORT void DayvanePermissionPluginRegister(DayvanePluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
