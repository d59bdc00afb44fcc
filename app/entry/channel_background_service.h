// BackgroundService over the host's channel "dayvane/background".
//
// Owner: the app entry (installed for the whole process). Thread: the UI thread. Failure: both
// operations raise ChannelError when the host does not answer or refuses.
#pragma once

#include "background_service.h"
#include "engine_channel.h"

namespace dayvane {

class ChannelBackgroundService : public BackgroundService {
public:
    static constexpr const char* kChannel = "dayvane/background";

    explicit ChannelBackgroundService(const DayvaneAppBinding* binding);

    QCoro::Task<void> setKeepRunningWhenClosed(bool enabled) override;
    QCoro::Task<void> setStartAtLogin(bool enabled) override;

private:
    QCoro::Task<void> send(const char* method, bool enabled);

    EngineChannel _channel;
};

}  // namespace dayvane
