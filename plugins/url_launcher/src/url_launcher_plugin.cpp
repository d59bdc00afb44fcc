/*
 * Bridges the C message interface to one UrlLauncherHandler built over the desktop opener. Each
 * message is parsed, dispatched and answered with the result's JSON text, or with the exception's
 * text and a 0 flag.
 */
#include "dayvane/url_launcher_plugin.h"

#include "url_launcher_handler.h"

#include <exception>

namespace dayvane {

namespace {

void HandleMessage(void* handler, const char* method, const char* argumentsJson, DayvaneMessageReplyRef reply) {
    try {
        // Null arguments parse as JSON null, which Handle rejects as lacking a text "url".
        const nlohmann::json arguments = nlohmann::json::parse(argumentsJson ? argumentsJson : "null");
        const nlohmann::json result = static_cast<UrlLauncherHandler*>(handler)->Handle(method ? method : "", arguments);
        DayvaneMessageReplySend(reply, 1, result.dump().c_str());
    } catch (const std::exception& error) {
        DayvaneMessageReplySend(reply, 0, error.what());
    }
}

}  // namespace

}  // namespace dayvane

extern "C" void DayvaneUrlLauncherPluginRegister(DayvanePluginRegistrarRef registrar) {
    using namespace dayvane;
    static DesktopUrlOpener opener;
    static UrlLauncherHandler handler(opener);
    DayvanePluginRegistrarSetMessageHandler(registrar, "dayvane/url_launcher", HandleMessage, &handler);
}
