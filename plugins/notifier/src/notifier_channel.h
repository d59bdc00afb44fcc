// The notifier plugin's channel ("dayvane/notifier") over the freedesktop.org notification client:
//   "setup" {"appName","shortcutPolicy"} -> bool
//   "show"  {"identifier","title","subtitle","body","silent","actions","appName"} -> null
//   "nextEvent" {} -> {"identifier","action"}: answered when the user invokes an action on a
//           notification shown here (at once when one is waiting). The app keeps one such message
//           outstanding; events that arrive while none is are kept, the oldest dropped past 64.
//
// Owner: the plugin (one per process). Thread: the UI thread; replies come later from its event
// loop. Failure: an unknown method, arguments that are not an object of the right fields, or a
// show() the client refuses are answered with an error text; nothing is thrown.
#pragma once

#include "freedesktop_notifier.h"

#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <string>

namespace dayvane {

class NotifierChannel {
public:
    using Reply = std::function<void(bool success, const std::string& payload)>;

    explicit NotifierChannel(FreedesktopNotifier& notifier);

    // Answers through `reply` exactly once.
    void Handle(std::string method, std::string argumentsJson, Reply reply);

    // The request of a "show" message. Throws std::invalid_argument for fields of the wrong type.
    static NotifierShowRequest ParseShowRequest(const nlohmann::json& arguments);

private:
    QCoro::Task<void> Run(std::string method, std::string argumentsJson, Reply reply);

    void Deliver();

    FreedesktopNotifier& _notifier;
    std::deque<std::string> _events;  // JSON texts not yet asked for
    std::deque<Reply> _waiting;       // "nextEvent" messages not yet answered
};

}  // namespace dayvane
