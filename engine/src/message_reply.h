// One outstanding message of the app to a plugin, as the plugin holds it (DayvaneMessageReplyRef).
//
// Owner: the plugin, from the call of its handler until it answers through
// DayvaneMessageReplySend, which frees the reply. Answering after the engine is gone frees the
// reply and delivers nothing.
#pragma once

#include "dayvane/app_binding.h"

#include <QPointer>

namespace dayvane {
class EngineCore;
}  // namespace dayvane

struct DayvaneMessageReply {
    QPointer<dayvane::EngineCore> engine;
    DayvaneAppReplyCallback callback = nullptr;
    void* userData = nullptr;
};
