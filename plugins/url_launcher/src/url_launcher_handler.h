// The URL launcher channel ("dayvane/url_launcher"): "canLaunch" {"url"} -> bool, "launch"
// {"url"} -> bool.
//
// A URL can be launched when it is a well-formed http or https address (strictly parsed, with a
// host, no surrounding blanks) and an opener is available. launch() refuses what canLaunch()
// refuses, so nothing but a web address is ever handed to the desktop.
//
// Thread: the UI thread. Failure: an unknown method or arguments without a text "url" raise
// std::invalid_argument (the plugin turns it into an error reply).
#pragma once

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

namespace dayvane {

// What opens a web address outside the program.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool Available() const = 0;
    virtual bool Open(const QUrl& url) = 0;
};

// The desktop's opener: xdg-open on the PATH, through QDesktopServices.
class DesktopUrlOpener : public UrlOpener {
public:
    bool Available() const override;
    bool Open(const QUrl& url) override;
};

class UrlLauncherHandler {
public:
    explicit UrlLauncherHandler(UrlOpener& opener) : _opener(opener) {}

    static bool IsWellFormedWebAddress(const QString& text);

    bool CanLaunch(const QString& text) const;
    bool Launch(const QString& text);
    // Dispatches one channel message; returns the JSON result.
    nlohmann::json Handle(const std::string& method, const nlohmann::json& arguments);

private:
    UrlOpener& _opener;
};

}  // namespace dayvane
