/*
 * Turns channel messages into calls on a FreedesktopNotifier, and turns its action callbacks back
 * into replies. Handle parks each "nextEvent" reply in _waiting and sends every other message to
 * the coroutine Run. Run parses the JSON, awaits setup or show, and replies once with a success
 * flag and a payload. Action events are queued as JSON text in _events, and Deliver pairs queued
 * events with parked replies in arrival order, so either side may come first.
 */
#include "notifier_channel.h"

#include <exception>
#include <stdexcept>

namespace dayvane {

namespace {

QString TextField(const nlohmann::json& arguments, const char* name) {
    // A missing or null field gives an empty text, and any other non-string value throws; for
    // example {"title": 3} raises "\"title\" must be a text".
    if (!arguments.contains(name) || arguments[name].is_null()) return {};
    if (!arguments[name].is_string()) throw std::invalid_argument(std::string("\"") + name + "\" must be a text");
    return QString::fromStdString(arguments[name].get<std::string>());
}

// Bound on events kept while no "nextEvent" waits: the 65th unclaimed event drops the oldest.
constexpr std::size_t kEventsKept = 64;

}  // namespace

NotifierChannel::NotifierChannel(FreedesktopNotifier& notifier) : _notifier(notifier) {
    // The callback holds this, so the channel must outlive the notifier's use of onAction; each
    // action becomes {"identifier","action"} JSON text.
    _notifier.onAction = [this](const QString& identifier, const QString& action) {
        nlohmann::json event = nlohmann::json::object();
        event["identifier"] = identifier.toStdString();
        event["action"] = action.toStdString();
        if (_events.size() >= kEventsKept) _events.pop_front();
        _events.push_back(event.dump());
        Deliver();
    };
}

void NotifierChannel::Deliver() {
    // Stops when either queue runs empty: with two events and one waiting reply, the first event
    // answers it and the second stays queued.
    while (!_events.empty() && !_waiting.empty()) {
        Reply reply = std::move(_waiting.front());
        _waiting.pop_front();
        const std::string event = std::move(_events.front());
        _events.pop_front();
        reply(true, event);
    }
}

NotifierShowRequest NotifierChannel::ParseShowRequest(const nlohmann::json& arguments) {
    if (!arguments.is_object()) throw std::invalid_argument("show needs an object");
    NotifierShowRequest request;
    request.identifier = TextField(arguments, "identifier");
    request.title = TextField(arguments, "title");
    request.subtitle = TextField(arguments, "subtitle");
    request.body = TextField(arguments, "body");
    request.appName = TextField(arguments, "appName");
    if (arguments.contains("silent") && !arguments["silent"].is_null()) {
        if (!arguments["silent"].is_boolean()) throw std::invalid_argument("\"silent\" must be a flag");
        request.silent = arguments["silent"].get<bool>();
    }
    if (arguments.contains("actions") && !arguments["actions"].is_null()) {
        if (!arguments["actions"].is_array()) throw std::invalid_argument("\"actions\" must be a list");
        for (const auto& action : arguments["actions"]) {
            if (!action.is_string()) throw std::invalid_argument("\"actions\" must hold texts");
            request.actions << QString::fromStdString(action.get<std::string>());
        }
    }
    return request;
}

void NotifierChannel::Handle(std::string method, std::string argumentsJson, Reply reply) {
    if (method == "nextEvent") {
        _waiting.push_back(std::move(reply));
        Deliver();
        return;
    }
    // A started task that nobody awaits runs to its end and frees itself.
    Run(std::move(method), std::move(argumentsJson), std::move(reply));
}

QCoro::Task<void> NotifierChannel::Run(std::string method, std::string argumentsJson, Reply reply) {
    // One reply at the end, whichever way the message went.
    bool success = false;
    std::string payload;
    try {
        // An empty argument text parses as null, which setup and show then reject as not an
        // object; malformed JSON throws a parse error that is caught below.
        const nlohmann::json arguments = nlohmann::json::parse(argumentsJson.empty() ? std::string("null") : argumentsJson);
        if (method == "setup") {
            if (!arguments.is_object()) throw std::invalid_argument("setup needs an object");
            const QString appName = TextField(arguments, "appName");
            const QString shortcutPolicy = TextField(arguments, "shortcutPolicy");
            // An exception from the awaited call lands in the catch below, so the reply carries
            // its text.
            const bool ready = co_await _notifier.setup(appName, shortcutPolicy);
            success = true;
            payload = ready ? "true" : "false";
        } else if (method == "show") {
            NotifierShowRequest request = ParseShowRequest(arguments);
            co_await _notifier.show(std::move(request));
            success = true;
            payload = "null";
        } else {
            payload = "unknown method " + method;
        }
    } catch (const std::exception& e) {
        success = false;
        payload = e.what();
    }
    reply(success, payload);
}

}  // namespace dayvane
