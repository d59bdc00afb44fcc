// The app's channel clients and registration guards, over a fake engine binding.
#include "channel_notification_service.h"
#include "channel_url_launcher.h"
#include "registration_hook.h"

#include "await.h"
#include "capture_stdout.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace dayvane {

namespace {

// Answers every message from the event loop with what `answer` says.
struct FakeEngine {
    // One recorded message: channel and method names, with the arguments parsed from their JSON
    // text so tests compare structured values rather than exact strings.
    struct Sent {
        std::string channel;
        std::string method;
        nlohmann::json arguments;
    };
    std::vector<Sent> sent;
    // Decides each reply as a success flag plus JSON payload text; the default answers success
    // with `true`, and tests swap it to simulate plugin errors or other payloads.
    std::function<std::pair<bool, std::string>(const Sent&)> answer = [](const Sent&) {
        return std::pair<bool, std::string>{true, "true"};
    };
    DayvaneAppBinding binding{};

    // The binding carries `this` as its engine pointer and the callbacks cast it back, so a
    // FakeEngine must stay where it was constructed while the binding is in use.
    FakeEngine() {
        binding.struct_size = sizeof(binding);
        binding.engine = this;
        // Records the message, asks `answer`, then delivers the reply from a 1 ms single-shot
        // timer, so the callback always runs from the event loop and never inside the send call
        // itself.
        binding.send_message = [](void* engine, const char* channel, const char* method, const char* arguments,
                                  DayvaneAppReplyCallback callback, void* userData) {
            auto* self = static_cast<FakeEngine*>(engine);
            self->sent.push_back({channel, method, nlohmann::json::parse(arguments)});
            auto [success, payload] = self->answer(self->sent.back());
            // Structured bindings cannot be captured directly by a C++17 lambda, hence the
            // init-captures; the payload is copied so its text outlives this call.
            QTimer::singleShot(1, [callback, userData, success = success, payload = payload] {
                callback(userData, success ? 1 : 0, payload.c_str());
            });
        };
    }
};

TEST(AppChannels, NotificationClientSendsTheRequestFields) {
    FakeEngine engine;
    ChannelNotificationService service(&engine.binding);
    // Setup gets the default `true` reply; `answer` is switched to `null` only afterwards, for the
    // show request.
    EXPECT_TRUE(test::awaitTask(service.setup(QStringLiteral("Dayvane"), QStringLiteral("requireCreate")), 5000));
    engine.answer = [](const FakeEngine::Sent&) { return std::pair<bool, std::string>{true, "null"}; };
    NotificationRequest request;
    request.identifier = QStringLiteral("12");
    request.title = QStringLiteral("9:05 AM");
    request.body = QStringLiteral("Dentist");
    request.appName = QStringLiteral("Dayvane");
    test::awaitTask(service.show(request), 5000);

    ASSERT_EQ(engine.sent.size(), 2u);
    EXPECT_EQ(engine.sent[0].channel, "dayvane/notifier");
    EXPECT_EQ(engine.sent[0].method, "setup");
    EXPECT_EQ(engine.sent[0].arguments, nlohmann::json({{"appName", "Dayvane"}, {"shortcutPolicy", "requireCreate"}}));
    EXPECT_EQ(engine.sent[1].method, "show");
    // Fields the request left unset still go out: an empty subtitle, `silent` false and an empty
    // actions array.
    EXPECT_EQ(engine.sent[1].arguments,
              nlohmann::json({{"identifier", "12"}, {"title", "9:05 AM"}, {"subtitle", ""}, {"body", "Dentist"},
                              {"silent", false}, {"actions", nlohmann::json::array()}, {"appName", "Dayvane"}}));
}

TEST(AppChannels, PluginErrorsReachTheCaller) {
    FakeEngine engine;
    // A failed reply's payload becomes the ChannelError message, prefixed with channel and method.
    engine.answer = [](const FakeEngine::Sent&) { return std::pair<bool, std::string>{false, "no handler for channel"}; };
    ChannelUrlLauncher launcher(&engine.binding);
    try {
        test::awaitTask(launcher.canLaunch(QStringLiteral("https://quenmoor.com")), 5000);
        FAIL() << "no error";
    } catch (const ChannelError& error) {
        EXPECT_STREQ(error.what(), "dayvane/url_launcher canLaunch: no handler for channel");
    }
    engine.answer = [](const FakeEngine::Sent&) { return std::pair<bool, std::string>{true, "\"yes\""}; };
    // The payload parses as a JSON string, not a boolean, so launch yields false instead of
    // throwing.
    EXPECT_FALSE(test::awaitTask(launcher.launch(QStringLiteral("https://quenmoor.com")), 5000));  // not a bool
    EXPECT_EQ(engine.sent.back().arguments, nlohmann::json({{"url", "https://quenmoor.com"}}));
}

TEST(AppChannels, TheLoopKeepsTurningWhileAReplyIsAwaited) {
    FakeEngine engine;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(1);
    engine.answer = [](const FakeEngine::Sent&) { return std::pair<bool, std::string>{true, "true"}; };
    // The fake answers after 1 ms; add a slower channel by replying late.
    engine.binding.send_message = [](void* e, const char*, const char*, const char*, DayvaneAppReplyCallback callback,
                                     void* userData) {
        static_cast<FakeEngine*>(e)->sent.push_back({});
        QTimer::singleShot(50, [callback, userData] { callback(userData, 1, "true"); });
    };
    ChannelUrlLauncher launcher(&engine.binding);
    EXPECT_TRUE(test::awaitTask(launcher.canLaunch(QStringLiteral("https://quenmoor.com")), 5000));
    EXPECT_GT(ticks, 2);
}

TEST(AppChannels, AFailingRegistrationIsReportedAndTheNextStillRuns) {
    std::vector<std::string> ran;
    test::StdoutCapture capture;
    // Registrations run in list order; a throwing one is caught, reported as one stdout line
    // naming it and its message, and those after it still run.
    runGuardedRegistrations({
        {"folder_lookup", [&] { ran.push_back("folder_lookup"); }},
        {"preferences_store", [&]() { throw std::runtime_error("disk full"); }},
        {"url_launcher", [&] { ran.push_back("url_launcher"); }},
    });
    EXPECT_EQ(ran, (std::vector<std::string>{"folder_lookup", "url_launcher"}));
    EXPECT_EQ(capture.lines(),
              QStringList{QStringLiteral("`preferences_store` threw an error: disk full. The app may not function as "
                                         "expected until you remove this plugin from app/entry/CMakeLists.txt")});
}

TEST(AppChannels, TheAppRegistersItsThreeServicesInOrder) {
    FakeEngine engine;
    std::vector<std::string> names;
    // Only the registration names are compared, in the order they are returned.
    for (const auto& registration : appPluginRegistrations(&engine.binding)) names.push_back(registration.first);
    EXPECT_EQ(names, (std::vector<std::string>{"folder_lookup", "preferences_store", "url_launcher", "background"}));
}

}  // namespace

}  // namespace dayvane
