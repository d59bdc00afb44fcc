// The permission plugin: its channel exists, and every request is answered with null. The
// calendar asks for no permission on the desktop.
#include "dayvane/permission_plugin.h"

namespace dayvane {

namespace {

void HandleMessage(void*, const char*, const char*, DayvaneMessageReplyRef reply) {
    DayvaneMessageReplySend(reply, 1, "null");
}

}  // namespace

}  // namespace dayvane

extern "C" void DayvanePermissionPluginRegister(DayvanePluginRegistrarRef registrar) {
    using namespace dayvane;
    DayvanePluginRegistrarSetMessageHandler(registrar, "dayvane/permission", HandleMessage, nullptr);
}
