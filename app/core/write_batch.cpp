/*
 * Records each call as a Step appended in call order, so apply can replay lines and writes in that
 * same sequence; reschedule steps compute their new date at call time.
 */
#include "write_batch.h"

#include "recurrence.h"

#include <algorithm>

namespace dayvane {

void WriteBatch::addLine(QString line) {
    Step step;
    step.kind = Step::Kind::Line;
    step.line = std::move(line);
    _steps.append(std::move(step));
}

void WriteBatch::updateAppointment(const Appointment& a, std::optional<Appointment> readAs) {
    Step step;
    step.kind = Step::Kind::Update;
    step.appointment = a;
    step.readAs = std::move(readAs);
    _steps.append(std::move(step));
}

void WriteBatch::tryReschedule(const Appointment& a, std::optional<LocalDateTime> notBefore) {
    // A non-repeating appointment has no next date, so nothing is queued.
    if (a.repeats == 0) return;
    Step step;
    step.kind = Step::Kind::Reschedule;
    step.appointment = a;
    step.appointment.datum =
        notBefore ? firstRepeatDateFrom(a.datum, a.repeats, a.origRepeats, a.wann.hour, a.wann.minute, *notBefore)
                  : nextRepeatDate(a.datum, a.repeats, a.origRepeats);
    // readAs keeps the unmoved appointment so apply can check the stored row is still a; the reset
    // id makes the moved record insert as a new row.
    step.readAs = a;
    step.appointment.done = 0;
    step.appointment.id.reset();
    step.oldId = a.id;
    _steps.append(std::move(step));
}

bool WriteBatch::hasWrites() const {
    return std::any_of(_steps.begin(), _steps.end(), [](const Step& s) { return s.kind != Step::Kind::Line; });
}

}  // namespace dayvane
