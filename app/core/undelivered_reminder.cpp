/*
 * Stores the one undelivered-reminder handler in a function-local static; installing swaps it and
 * returns the previous one, which the scoped guard restores.
 */
#include "undelivered_reminder.h"

#include <utility>

namespace dayvane {

namespace {

UndeliveredReminderHandler& handlerSlot() {
    static UndeliveredReminderHandler handler;
    return handler;
}

}  // namespace

UndeliveredReminderHandler installUndeliveredReminderHandler(UndeliveredReminderHandler handler) {
    return std::exchange(handlerSlot(), std::move(handler));
}

const UndeliveredReminderHandler& undeliveredReminderHandler() { return handlerSlot(); }

}  // namespace dayvane
