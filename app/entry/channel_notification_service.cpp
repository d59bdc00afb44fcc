/*
 * Turns notification calls into JSON messages on the notifier channel and, once listening starts,
 * runs one detached loop that asks for the next action event and hands each to the current
 * handler. The loop ends on the first error or malformed answer and clears _listening, so a later
 * listenForActions call starts it again.
 */
#include "channel_notification_service.h"

#include "uncaught_errors.h"

namespace dayvane {

ChannelNotificationService::ChannelNotificationService(const DayvaneAppBinding* binding)
    : _channel(binding, kChannel) {}

QCoro::Task<bool> ChannelNotificationService::setup(QString appName, QString shortcutPolicy) {
    nlohmann::json arguments = nlohmann::json::object();
    arguments["appName"] = appName.toStdString();
    arguments["shortcutPolicy"] = shortcutPolicy.toStdString();
    nlohmann::json result = co_await _channel.invoke("setup", std::move(arguments));
    // Any answer other than JSON true, including null for an empty reply, counts as not set up.
    co_return result.is_boolean() && result.get<bool>();
}

QCoro::Task<void> ChannelNotificationService::show(NotificationRequest request) {
    nlohmann::json actions = nlohmann::json::array();
    // Actions become a JSON array of strings in their given order.
    for (const QString& action : request.actions) actions.push_back(action.toStdString());
    // Built field by field: GCC 12 mis-compiles braced JSON initialisers inside coroutines.
    nlohmann::json arguments = nlohmann::json::object();
    arguments["identifier"] = request.identifier.toStdString();
    arguments["title"] = request.title.toStdString();
    arguments["subtitle"] = request.subtitle.toStdString();
    arguments["body"] = request.body.toStdString();
    arguments["silent"] = request.silent;
    arguments["actions"] = std::move(actions);
    arguments["appName"] = request.appName.toStdString();
    co_await _channel.invoke("show", std::move(arguments));
}

void ChannelNotificationService::listenForActions(std::function<void(NotificationAction)> handler) {
    // The handler is replaced even while a loop runs; the loop reads _actionHandler on each event,
    // so the new one takes over from the next event.
    _actionHandler = std::move(handler);
    // Only one loop: a second call must not put another nextEvent message on the channel.
    if (_listening) return;
    _listening = true;
    runDetached(listen());
}

QCoro::Task<void> ChannelNotificationService::listen() {
    for (;;) {
        nlohmann::json event;
        bool answered = false;
        try {
            event = co_await _channel.invoke("nextEvent", nlohmann::json::object());
            answered = true;
        } catch (...) {
            // No events from this plugin: notifications simply carry no working actions.
        }
        // An answer that is no event: this plugin does not speak the message; asking again would
        // only spin.
        if (!answered || !event.is_object() || !event.contains("identifier") || !event["identifier"].is_string() ||
            !event.contains("action") || !event["action"].is_string())
            break;
        // An event that arrives with no handler set is dropped and the loop asks again.
        if (_actionHandler) {
            _actionHandler(NotificationAction{QString::fromStdString(event["identifier"].get<std::string>()),
                                              QString::fromStdString(event["action"].get<std::string>())});
        }
    }
    _listening = false;
}

}  // namespace dayvane
