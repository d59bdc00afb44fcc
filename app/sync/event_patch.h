// Placeholder until the patcher lands: the whole object is written afresh.
#pragma once

#include "appointment.h"
#include "local_date_time.h"

#include <QByteArray>
#include <QString>

namespace dayvane::event_patch {

QByteArray patchEvent(const QByteArray& object, const Appointment& before, const Appointment& after,
                      const QString& zoneId, const LocalDateTime& stamp);

}  // namespace dayvane::event_patch
