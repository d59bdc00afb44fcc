// The app's end of one message channel to a native plugin, carried by the engine's binding.
//
// Owner: whoever constructs it; the binding must outlive it (the engine keeps bindings for the
// whole process). Thread: the UI thread. Failure: invoke() raises ChannelError with the plugin's
// error text ("no handler for channel" when no plugin serves the channel) and
// nlohmann::json::parse_error when the plugin answers with text that is not JSON. When the engine
// stops before the plugin answers, the flow never resumes.
#pragma once

#include "dayvane/app_binding.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <stdexcept>
#include <string>

namespace dayvane {

class ChannelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class EngineChannel {
public:
    EngineChannel(const DayvaneAppBinding* binding, std::string name);

    const std::string& name() const { return _name; }
    // Sends `method` with `arguments` and completes with the plugin's result.
    QCoro::Task<nlohmann::json> invoke(std::string method, nlohmann::json arguments) const;

private:
    const DayvaneAppBinding* _binding;
    std::string _name;
};

}  // namespace dayvane
