// A stand-in app library for the engine tests. It reports what the engine gave it on the channel
// "test/log" and does what its first argument asks:
//   "root"  hands over a root view (a label) from main
//   "echo"  also sends "ping" to "test/echo" and to "test/none" and logs both answers
//   "error" reports an uncaught error line
// Its shutdown hook marks the QApplication with the property "testAppStopped".
#include "dayvane/app_binding.h"

#include <QApplication>
#include <QLabel>

#include <string>

namespace {

const DayvaneAppBinding* gBinding = nullptr;

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

void log(const std::string& method, const std::string& argumentsJson) {
    gBinding->send_message(gBinding->engine, "test/log", method.c_str(), argumentsJson.c_str(), nullptr, nullptr);
}

void logAnswer(void* label, int success, const char* payload) {
    log(static_cast<const char*>(label),
        std::string("{\"success\":") + (success ? "true" : "false") + ",\"payload\":" + quoted(payload) + "}");
}

bool asked(const char* mode) {
    for (int i = 0; i < gBinding->argc; ++i) {
        if (std::string(gBinding->argv[i]) == mode) return true;
    }
    return false;
}

void markStopped(void*) { qApp->setProperty("testAppStopped", true); }

}  // namespace

extern "C" {

DAYVANE_APP_EXPORT void DayvaneAppRegisterPlugins(const DayvaneAppBinding* binding) {
    gBinding = binding;
    std::string argv = "[";
    for (int i = 0; i < binding->argc; ++i) argv += (i ? "," : "") + quoted(binding->argv[i]);
    argv += "]";
    log("hook", "{\"argv\":" + argv + ",\"company\":" + quoted(binding->company_name) +
                    ",\"product\":" + quoted(binding->product_name) + "}");
}

DAYVANE_APP_EXPORT void DayvaneAppMain(const DayvaneAppBinding* binding) {
    gBinding = binding;
    log("main", "{}");
    binding->add_shutdown_hook(binding->engine, markStopped, nullptr);
    if (asked("echo")) {
        static char echoLabel[] = "echo";
        static char noneLabel[] = "none";
        binding->send_message(binding->engine, "test/echo", "ping", "{\"n\":1}", logAnswer, echoLabel);
        binding->send_message(binding->engine, "test/none", "ping", "{}", logAnswer, noneLabel);
    }
    if (asked("error")) binding->report_uncaught_error(binding->engine, "Unhandled error: from the test app");
    if (asked("root")) {
        auto* label = new QLabel(QStringLiteral("root"));
        label->setObjectName(QStringLiteral("testRoot"));
        binding->set_root_view(binding->engine, label);
    }
}

}  // extern "C"
