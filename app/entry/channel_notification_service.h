// NotificationService over the notifier plugin's channel "dayvane/notifier".
//
// Owner: the app entry (installed for the whole process). Thread: the UI thread. Failure: setup()
// answers false when the plugin says so and raises ChannelError when no plugin answers; show()
// raises ChannelError when the plugin refuses the notification.
// Actions: listenForActions() keeps one "nextEvent" message outstanding on the channel and hands
// each answer to the handler; a plugin that does not know the message (one whose desktop has no
// actions) answers with an error or with something that is not an event, and listening ends
// quietly.
#pragma once

#include "engine_channel.h"
#include "notification_service.h"

namespace dayvane {

class ChannelNotificationService : public NotificationService {
public:
    static constexpr const char* kChannel = "dayvane/notifier";

    explicit ChannelNotificationService(const DayvaneAppBinding* binding);

    QCoro::Task<bool> setup(QString appName, QString shortcutPolicy) override;
    QCoro::Task<void> show(NotificationRequest request) override;
    void listenForActions(std::function<void(NotificationAction)> handler) override;

private:
    QCoro::Task<void> listen();

    EngineChannel _channel;
    std::function<void(NotificationAction)> _actionHandler;
    bool _listening = false;
};

}  // namespace dayvane
