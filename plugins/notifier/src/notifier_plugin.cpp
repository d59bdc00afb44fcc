// The notifier plugin: "setup" {"appName","shortcutPolicy"} -> bool, "show" {...} -> null.
#include "dayvane/notifier_plugin.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

void HandleMessage(void*, const char* method, const char*, DayvaneMessageReplyRef reply) {
    const std::string name = method ? method : "";
    if (name == "setup") {
        DayvaneMessageReplySend(reply, 1, "false");
        return;
    }
    DayvaneMessageReplySend(reply, 0, ("notifications are not available: " + name).c_str());
}

}  // namespace

extern "C" void DayvaneNotifierPluginRegister(DayvanePluginRegistrarRef registrar) {
    DayvanePluginRegistrarSetMessageHandler(registrar, "dayvane/notifier", HandleMessage, nullptr);
}
