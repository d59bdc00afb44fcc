/*
 * Leaves the registrar untouched, so this build adds no message handler.
 */
#include "permission_plugin.h"

void DayvanePermissionPluginRegister(DayvanePluginRegistrarRef /*registrar*/) {}
