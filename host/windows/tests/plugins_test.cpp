// The Windows plugins, driven through the test engine's channels as the app would drive them.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "dayvane/engine.h"
#include "dayvane/notifier_plugin.h"
#include "dayvane/permission_plugin.h"
#include "fresh_test_engine.h"
#include "test_engine_control.h"
#include "test_support.h"
#include "dayvane/url_launcher_plugin.h"
#include "web_address_cases.h"

#include <nlohmann/json.hpp>

namespace dayvane {

namespace {

// One reply as the test sees it: the success flag and the payload text. A null payload becomes an
// empty string.
struct Reply {
    bool success = false;
    std::string payload;
};

// Every test gets a fresh engine with all three plugins registered, each under its own registrar
// name.
class PluginsTest : public testing::Test {
protected:
    void SetUp() override {
        engine = test::CreateFreshTestEngine();
        ASSERT_NE(engine, nullptr);
        DayvaneNotifierPluginRegister(DayvaneEngineGetPluginRegistrar(engine, "dayvane_notifier"));
        DayvanePermissionPluginRegister(DayvaneEngineGetPluginRegistrar(engine, "dayvane_permission"));
        DayvaneUrlLauncherPluginRegister(DayvaneEngineGetPluginRegistrar(engine, "dayvane_url_launcher"));
    }
    void TearDown() override { DayvaneEngineDestroy(engine); }

    // Sends one message and waits (pumping messages) for its reply.
    Reply Send(const char* channel, const char* method, const char* arguments) {
        // The callback fills `reply` through the user-data pointer. The loop keeps dispatching
        // this thread's messages until that has happened or PumpUntil's 15 s default passes.
        std::optional<Reply> reply;
        DayvaneTestEngineSendMessage(
            engine, channel, method, arguments,
            [](void* userData, int success, const char* payload) {
                *static_cast<std::optional<Reply>*>(userData) = Reply{success != 0, payload != nullptr ? payload : ""};
            },
            &reply);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(test::PumpUntil([&] { return reply.has_value(); }));
        // On a timeout, the caller gets a failed reply reading "no reply", so its own checks fail
        // too.
        return reply.value_or(Reply{false, "no reply"});
    }

    DayvaneEngineRef engine = nullptr;
};

TEST_F(PluginsTest, NotifierSetsUpAndShowsABalloon) {
    // Setup answers with the JSON literal true; show answers null. The show body carries an
    // escaped non-ASCII character that the plugin must decode.
    Reply setup = Send("dayvane/notifier", "setup", R"({"appName":"Dayvane","shortcutPolicy":"requireCreate"})");
    EXPECT_TRUE(setup.success);
    EXPECT_EQ(setup.payload, "true");

    Reply shown = Send("dayvane/notifier", "show",
                       R"({"identifier":"7","title":"9:05 AM","subtitle":"","body":"Dentist \u00e4","silent":false,)"
                       R"("actions":[],"appName":"Dayvane"})");
    EXPECT_TRUE(shown.success) << shown.payload;
    EXPECT_EQ(shown.payload, "null");
}

TEST_F(PluginsTest, NotifierAnswersBadMessagesWithAnError) {
    struct Case {
        const char* name;
        const char* method;
        const char* arguments;
    };
    // An unknown method, text that is not JSON, and JSON that is not an object must each fail with
    // a non-empty error payload.
    const Case cases[] = {
        {"unknown method", "cancel", "{}"},
        {"not JSON", "show", "{title"},
        {"not an object", "show", "[1,2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = Send("dayvane/notifier", c.method, c.arguments);
        EXPECT_FALSE(reply.success);
        EXPECT_FALSE(reply.payload.empty());
    }
}

TEST_F(PluginsTest, UrlLauncherAsksTheShellWhatCanBeOpened) {
    struct Case {
        const char* name;
        const char* method;
        const char* arguments;
        bool success;
        const char* payload;
    };
    // Only an https address with a host and no blank is accepted. Other registered schemes such as
    // mailto, local paths and unknown schemes get a successful reply of false. Launch refuses in
    // the same way rather than failing, while a missing or non-string url, or an unknown method,
    // fails outright.
    const Case cases[] = {
        {"web address", "canLaunch", R"({"url":"https://www.quenmoor.com"})", true, "true"},
        {"unknown scheme", "canLaunch", R"({"url":"nosuchscheme-dayvane:x"})", true, "false"},
        {"local program path", "canLaunch", R"({"url":"C:\\windows\\notepad.exe"})", true, "false"},
        {"no scheme", "canLaunch", R"({"url":"www.quenmoor.com"})", true, "false"},
        {"web address without a host", "canLaunch", R"({"url":"https:///etc"})", true, "false"},
        {"blank inside", "canLaunch", R"({"url":"https://www.quenmoor.com/a b"})", true, "false"},
        {"another registered scheme", "canLaunch", R"({"url":"mailto:someone@quenmoor.com"})", true, "false"},
        {"launch unknown scheme", "launch", R"({"url":"nosuchscheme-dayvane:x"})", true, "false"},
        {"launch local program path", "launch", R"({"url":"C:\\windows\\notepad.exe"})", true, "false"},
        {"missing url", "canLaunch", R"({})", false, nullptr},
        {"url not a string", "launch", R"({"url":5})", false, nullptr},
        {"unknown method", "close", R"({"url":"https://www.quenmoor.com"})", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply reply = Send("dayvane/url_launcher", c.method, c.arguments);
        EXPECT_EQ(reply.success, c.success) << reply.payload;
        // A null payload in the table means only the success flag is checked.
        if (c.payload != nullptr) {
            EXPECT_EQ(reply.payload, c.payload);
        }
    }
}

// The same table the Linux handler is tested with: the plugin must be exactly as strict.
TEST_F(PluginsTest, UrlLauncherAcceptsExactlyTheSharedTablesWebAddresses) {
    for (const web_address_cases::Case& c : web_address_cases::kCases) {
        SCOPED_TRACE(c.name);
        for (const char* method : {"canLaunch", "launch"}) {
            if (c.webAddress && std::string(method) == "launch") continue;  // would start a browser
            // The arguments are built with nlohmann::json, so each table URL is escaped correctly
            // inside the JSON string.
            Reply reply = Send("dayvane/url_launcher", method, nlohmann::json{{"url", c.url}}.dump().c_str());
            EXPECT_TRUE(reply.success) << reply.payload;
            EXPECT_EQ(reply.payload, c.webAddress ? "true" : "false") << method;
        }
    }
}

TEST_F(PluginsTest, PermissionAnswersEveryRequestWithNull) {
    // Only checkPermissionStatus is exercised here, and it succeeds with the payload null.
    Reply reply = Send("dayvane/permission", "checkPermissionStatus", "{}");
    EXPECT_TRUE(reply.success);
    EXPECT_EQ(reply.payload, "null");
}

}  // namespace

}  // namespace dayvane
