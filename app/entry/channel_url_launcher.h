// UrlLauncher over the URL launcher plugin's channel "dayvane/url_launcher".
//
// Owner: the app entry (installed for the whole process). Thread: the UI thread. Failure: both
// operations raise ChannelError when the plugin does not answer or refuses; a non-boolean answer
// counts as false.
#pragma once

#include "engine_channel.h"
#include "url_launcher.h"

namespace dayvane {

class ChannelUrlLauncher : public UrlLauncher {
public:
    static constexpr const char* kChannel = "dayvane/url_launcher";

    explicit ChannelUrlLauncher(const DayvaneAppBinding* binding);

    QCoro::Task<bool> canLaunch(QString url) override;
    QCoro::Task<bool> launch(QString url) override;

private:
    QCoro::Task<bool> ask(const char* method, QString url);

    EngineChannel _channel;
};

}  // namespace dayvane
