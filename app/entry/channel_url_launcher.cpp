/*
 * Forwards both URL questions as messages carrying the url on the launcher channel; ask awaits the
 * reply and counts only a JSON boolean true as yes, so null or other values answer false.
 */
#include "channel_url_launcher.h"

namespace dayvane {

ChannelUrlLauncher::ChannelUrlLauncher(const DayvaneAppBinding* binding) : _channel(binding, kChannel) {}

QCoro::Task<bool> ChannelUrlLauncher::canLaunch(QString url) { return ask("canLaunch", std::move(url)); }

QCoro::Task<bool> ChannelUrlLauncher::launch(QString url) { return ask("launch", std::move(url)); }

QCoro::Task<bool> ChannelUrlLauncher::ask(const char* method, QString url) {
    nlohmann::json arguments = nlohmann::json::object();
    arguments["url"] = url.toStdString();
    nlohmann::json result = co_await _channel.invoke(method, std::move(arguments));
    co_return result.is_boolean() && result.get<bool>();
}

}  // namespace dayvane
