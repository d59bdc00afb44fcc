#include "engine_channel.h"

#include <coroutine>
#include <memory>

namespace dayvane {

namespace {

struct PendingReply {
    bool done = false;
    bool success = false;
    std::string payload;
    std::coroutine_handle<> waiter;
};

// Suspends until the engine delivers the reply; the engine never calls back from inside
// send_message, so the waiter is always set by then. Holds a plain pointer: GCC 12 can destroy
// a temporary awaiter twice, which must not touch a reference count.
struct ReplyAwaiter {
    PendingReply* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { state->waiter = handle; }
    void await_resume() const noexcept {}
};

void onReply(void* userData, int success, const char* payload) {
    std::unique_ptr<std::shared_ptr<PendingReply>> holder(static_cast<std::shared_ptr<PendingReply>*>(userData));
    std::shared_ptr<PendingReply> state = *holder;
    state->done = true;
    state->success = success != 0;
    state->payload = payload ? payload : "";
    if (state->waiter) std::exchange(state->waiter, nullptr).resume();
}

}  // namespace

EngineChannel::EngineChannel(const DayvaneAppBinding* binding, std::string name)
    : _binding(binding), _name(std::move(name)) {}

QCoro::Task<nlohmann::json> EngineChannel::invoke(std::string method, nlohmann::json arguments) const {
    auto state = std::make_shared<PendingReply>();
    const std::string argumentsText = arguments.dump();
    _binding->send_message(_binding->engine, _name.c_str(), method.c_str(), argumentsText.c_str(), onReply,
                           new std::shared_ptr<PendingReply>(state));
    co_await ReplyAwaiter{state.get()};
    if (!state->success) {
        throw ChannelError(_name + " " + method + ": " + state->payload);
    }
    co_return nlohmann::json::parse(state->payload.empty() ? std::string("null") : state->payload);
}

}  // namespace dayvane
