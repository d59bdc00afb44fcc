// The notifier channel's message handling (the D-Bus side has its own end-to-end tests).
#include "notifier_channel.h"

#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

namespace dayvane {

namespace {

// One reply to a channel message: the success flag and the payload text.
struct Answer {
    bool success = false;
    std::string payload;
};

// The one answer to a message; a second answer fails the test.
std::optional<Answer> send(NotifierChannel& channel, const std::string& method, const std::string& arguments) {
    // Waits up to 5 seconds for the first answer, then 20 ms more, so that a late second answer
    // would still be counted before the count is checked.
    std::optional<Answer> answer;
    int answers = 0;
    channel.Handle(method, arguments, [&](bool success, const std::string& payload) {
        ++answers;
        answer = Answer{success, payload};
    });
    (void)QTest::qWaitFor([&] { return answer.has_value(); }, 5000);
    QTest::qWait(20);
    EXPECT_EQ(answers, 1);
    return answer;
}

TEST(NotifierChannel, ShowRequestFieldsAreReadWithTheirTypes) {
    const nlohmann::json arguments = {{"identifier", "7"}, {"title", "9:05 AM"}, {"subtitle", ""},
                                      {"body", "Dentist"}, {"silent", false}, {"actions", nlohmann::json::array()},
                                      {"appName", "Dayvane"}};
    // ParseShowRequest reads string, bool and array fields into the request. A field of the wrong
    // JSON type, or arguments that are not an object, throw std::invalid_argument rather than
    // being converted.
    const NotifierShowRequest request = NotifierChannel::ParseShowRequest(arguments);
    EXPECT_EQ(request.identifier, QStringLiteral("7"));
    EXPECT_EQ(request.title, QStringLiteral("9:05 AM"));
    EXPECT_EQ(request.body, QStringLiteral("Dentist"));
    EXPECT_EQ(request.appName, QStringLiteral("Dayvane"));
    EXPECT_FALSE(request.silent);
    EXPECT_TRUE(request.actions.isEmpty());

    EXPECT_THROW(NotifierChannel::ParseShowRequest({{"title", 5}}), std::invalid_argument);
    EXPECT_THROW(NotifierChannel::ParseShowRequest({{"silent", "no"}}), std::invalid_argument);
    EXPECT_THROW(NotifierChannel::ParseShowRequest({{"actions", {1, 2}}}), std::invalid_argument);
    EXPECT_THROW(NotifierChannel::ParseShowRequest(nlohmann::json::array()), std::invalid_argument);
}

TEST(NotifierChannel, AnswersEveryMessageOnce) {
    // The connection is named after a bus that does not exist, so no notification server can be
    // reached through it.
    FreedesktopNotifier notifier(QDBusConnection(QStringLiteral("no bus")));
    NotifierChannel channel(notifier);

    auto setup = send(channel, "setup", R"({"appName":"Dayvane","shortcutPolicy":"requireCreate"})");
    ASSERT_TRUE(setup);
    EXPECT_TRUE(setup->success);
    // The setup call itself still answers success; what it reports, false, is the result of trying
    // to reach a server.
    EXPECT_EQ(setup->payload, "false");  // no notification server reachable

    auto show = send(channel, "show", R"({"identifier":"1","title":"t","body":"b"})");
    ASSERT_TRUE(show);
    // show sent before any successful setup is answered as a failure.
    EXPECT_FALSE(show->success);  // not set up

    auto unknown = send(channel, "dismiss", "{}");
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->success);
    EXPECT_EQ(unknown->payload, "unknown method dismiss");

    // Arguments that are not valid JSON give a failure answer, and Handle does not throw.
    auto garbage = send(channel, "show", "{not json");
    ASSERT_TRUE(garbage);
    EXPECT_FALSE(garbage->success);
}

}  // namespace

}  // namespace dayvane
