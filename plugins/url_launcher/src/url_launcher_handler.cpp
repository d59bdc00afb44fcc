/*
 * Decides whether a text may be opened as a web address, and opens it through an injected
 * UrlOpener. IsWellFormedWebAddress checks the text alone, and CanLaunch adds the opener's
 * availability. Launch repeats CanLaunch before Open, so the opener only receives what canLaunch
 * would accept.
 */
#include "url_launcher_handler.h"

#include <QDesktopServices>
#include <QStandardPaths>

#include <stdexcept>

namespace dayvane {

bool DesktopUrlOpener::Available() const {
    return !QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty();
}

bool DesktopUrlOpener::Open(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool UrlLauncherHandler::IsWellFormedWebAddress(const QString& text) {
    // Leading or trailing blanks fail here; inner blanks and control characters fail in the loop
    // below.
    if (text.isEmpty() || text.trimmed() != text) return false;
    for (QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control) return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) return false;
    return !url.host().isEmpty();
}

bool UrlLauncherHandler::CanLaunch(const QString& text) const {
    return IsWellFormedWebAddress(text) && _opener.Available();
}

bool UrlLauncherHandler::Launch(const QString& text) {
    if (!CanLaunch(text)) return false;
    return _opener.Open(QUrl(text, QUrl::StrictMode));
}

nlohmann::json UrlLauncherHandler::Handle(const std::string& method, const nlohmann::json& arguments) {
    if (method != "canLaunch" && method != "launch") throw std::invalid_argument("unknown method " + method);
    if (!arguments.is_object() || !arguments.contains("url") || !arguments["url"].is_string()) {
        throw std::invalid_argument(method + " needs a text \"url\"");
    }
    const QString url = QString::fromStdString(arguments["url"].get<std::string>());
    return method == "canLaunch" ? CanLaunch(url) : Launch(url);
}

}  // namespace dayvane
