// The notifier plugin library: serves "dayvane/notifier" with desktop notifications over D-Bus.
#include "dayvane/notifier_plugin.h"

#include "notifier_channel.h"

namespace dayvane {

namespace {

void HandleMessage(void* channel, const char* method, const char* argumentsJson, DayvaneMessageReplyRef reply) {
    // A null method becomes an empty name, which is answered as unknown, and null arguments become
    // "null". The lambda keeps reply by value and sends the flag as 1 or 0.
    static_cast<NotifierChannel*>(channel)->Handle(method ? method : "", argumentsJson ? argumentsJson : "null",
                                                   [reply](bool success, const std::string& payload) {
                                                       DayvaneMessageReplySend(reply, success ? 1 : 0, payload.c_str());
                                                   });
}

}  // namespace

}  // namespace dayvane

extern "C" void DayvaneNotifierPluginRegister(DayvanePluginRegistrarRef registrar) {
    using namespace dayvane;
    // Created once per process on first registration and not deleted here, so the channel's
    // reference and the action callback that holds it stay valid.
    static FreedesktopNotifier* notifier = new FreedesktopNotifier;
    static NotifierChannel* channel = new NotifierChannel(*notifier);
    DayvanePluginRegistrarSetMessageHandler(registrar, "dayvane/notifier", HandleMessage, channel);
}
