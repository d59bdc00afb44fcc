// The URL launcher's rules, with a fake opener.
#include "url_launcher_handler.h"
#include "web_address.h"
#include "web_address_cases.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace dayvane {

namespace {

// Records every URL it is asked to open and always reports success; the available field sets what
// Available returns.
class FakeOpener : public UrlOpener {
public:
    bool available = true;
    QList<QUrl> opened;
    bool Available() const override { return available; }
    bool Open(const QUrl& url) override {
        opened << url;
        return true;
    }
};

// Every row of the shared table must get the same answer from CanLaunch and Launch. Launch opens
// the URL exactly once when it is a web address, and never otherwise.
TEST(UrlLauncherHandler, OnlyWellFormedWebAddressesCanBeLaunched) {
    for (const web_address_cases::Case& c : web_address_cases::kCases) {
        SCOPED_TRACE(c.name);
        FakeOpener opener;
        UrlLauncherHandler handler(opener);
        EXPECT_EQ(handler.CanLaunch(QString::fromUtf8(c.url)), c.webAddress);
        EXPECT_EQ(handler.Launch(QString::fromUtf8(c.url)), c.webAddress);
        EXPECT_EQ(opener.opened.size(), c.webAddress ? 1 : 0);
    }
}

// The platform-neutral rule the Windows plugin applies agrees with the handler on every row.
TEST(WebAddress, TheSharedRuleAgreesWithTheTable) {
    for (const web_address_cases::Case& c : web_address_cases::kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsWellFormedWebAddress(std::string_view(c.url)), c.webAddress);
    }
    // Bytes that are not UTF-8 (a QString cannot hold them, so only this rule meets them).
    EXPECT_FALSE(IsWellFormedWebAddress("https://quenmoor.com/\xC3("));
    // The length 23 counts the embedded zero byte and the character after it, so the view is not
    // cut short at the zero.
    EXPECT_FALSE(IsWellFormedWebAddress(std::string_view("https://quenmoor.com/\0x", 23)));
}

// When the opener is unavailable, both calls answer false and nothing is opened, even for a
// well-formed web address.
TEST(UrlLauncherHandler, NothingCanBeLaunchedWithoutAnOpener) {
    FakeOpener opener;
    opener.available = false;
    UrlLauncherHandler handler(opener);
    EXPECT_FALSE(handler.CanLaunch(QStringLiteral("https://quenmoor.com")));
    EXPECT_FALSE(handler.Launch(QStringLiteral("https://quenmoor.com")));
    EXPECT_TRUE(opener.opened.isEmpty());
}

// Handle maps canLaunch and launch to JSON booleans. An unknown method, a url that is not a
// string, or arguments that are not an object throw std::invalid_argument.
TEST(UrlLauncherHandler, ChannelMessages) {
    FakeOpener opener;
    UrlLauncherHandler handler(opener);
    EXPECT_EQ(handler.Handle("canLaunch", {{"url", "https://quenmoor.com"}}), nlohmann::json(true));
    EXPECT_EQ(handler.Handle("launch", {{"url", "ftp://quenmoor.com"}}), nlohmann::json(false));
    EXPECT_THROW(handler.Handle("open", {{"url", "https://quenmoor.com"}}), std::invalid_argument);
    EXPECT_THROW(handler.Handle("launch", {{"url", 42}}), std::invalid_argument);
    EXPECT_THROW(handler.Handle("launch", nlohmann::json::array()), std::invalid_argument);
}

}  // namespace

}  // namespace dayvane
