#include "event_patch.h"

namespace dayvane::event_patch {

QByteArray patchEvent(const QByteArray& object, const Appointment&, const Appointment&, const QString&,
                      const LocalDateTime&) {
    Q_UNUSED(object);
    return {};
}

}  // namespace dayvane::event_patch
