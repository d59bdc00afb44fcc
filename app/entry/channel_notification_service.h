// NotificationService over the notifier plugin's channel "dayvane/notifier".
//
// Owner: the app entry (installed for the whole process). Thread: the UI thread. Failure: setup()
// answers false when the plugin says so and raises ChannelError when no plugin answers; show()
// raises ChannelError when the plugin refuses the notification.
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

private:
    EngineChannel _channel;
};

}  // namespace dayvane
