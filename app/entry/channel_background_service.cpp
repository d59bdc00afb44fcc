/*
 * Sends each background setting as a message on the background channel with one JSON argument,
 * enabled; both public calls go through send and finish when the host answers.
 */
#include "channel_background_service.h"

namespace dayvane {

ChannelBackgroundService::ChannelBackgroundService(const DayvaneAppBinding* binding) : _channel(binding, kChannel) {}

QCoro::Task<void> ChannelBackgroundService::setKeepRunningWhenClosed(bool enabled) {
    return send("setKeepRunningWhenClosed", enabled);
}

QCoro::Task<void> ChannelBackgroundService::setStartAtLogin(bool enabled) { return send("setStartAtLogin", enabled); }

QCoro::Task<void> ChannelBackgroundService::send(const char* method, bool enabled) {
    nlohmann::json arguments = nlohmann::json::object();
    arguments["enabled"] = enabled;
    co_await _channel.invoke(method, std::move(arguments));
}

}  // namespace dayvane
