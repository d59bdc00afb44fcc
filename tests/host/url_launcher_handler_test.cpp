// The URL launcher's rules, with a fake opener.
#include "url_launcher_handler.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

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

TEST(UrlLauncherHandler, OnlyWellFormedWebAddressesCanBeLaunched) {
    const struct {
        const char* name;
        const char* url;
        bool canLaunch;
    } cases[] = {
        {"https", "https://quenmoor.com", true},
        {"http with path and query", "http://quenmoor.com/about?x=1#top", true},
        {"upper-case scheme", "HTTPS://quenmoor.com", true},
        {"file", "file:///etc/passwd", false},
        {"mailto", "mailto:someone@quenmoor.com", false},
        {"javascript", "javascript:alert(1)", false},
        {"no host", "https://", false},
        {"relative", "quenmoor.com", false},
        {"space inside", "https://quen moor.com", false},
        {"leading blank", " https://quenmoor.com", false},
        {"newline", "https://quenmoor.com\n", false},
        {"option-like", "--help", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOpener opener;
        UrlLauncherHandler handler(opener);
        EXPECT_EQ(handler.CanLaunch(QString::fromUtf8(c.url)), c.canLaunch);
        EXPECT_EQ(handler.Launch(QString::fromUtf8(c.url)), c.canLaunch);
        EXPECT_EQ(opener.opened.size(), c.canLaunch ? 1 : 0);
    }
}

TEST(UrlLauncherHandler, NothingCanBeLaunchedWithoutAnOpener) {
    FakeOpener opener;
    opener.available = false;
    UrlLauncherHandler handler(opener);
    EXPECT_FALSE(handler.CanLaunch(QStringLiteral("https://quenmoor.com")));
    EXPECT_FALSE(handler.Launch(QStringLiteral("https://quenmoor.com")));
    EXPECT_TRUE(opener.opened.isEmpty());
}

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
