#include "write_batch.h"

#include "recurrence.h"

#include <algorithm>

void WriteBatch::addLine(QString line) {
    Step step;
    step.kind = Step::Kind::Line;
    step.line = std::move(line);
    steps_.append(std::move(step));
}

void WriteBatch::updateAppointment(const Appointment& a) {
    Step step;
    step.kind = Step::Kind::Update;
    step.appointment = a;
    steps_.append(std::move(step));
}

void WriteBatch::tryReschedule(const Appointment& a) {
    if (a.repeats == 0) return;
    Step step;
    step.kind = Step::Kind::Reschedule;
    step.appointment = a;
    step.appointment.datum = nextRepeatDate(a.datum, a.repeats, a.origRepeats);
    step.appointment.done = 0;
    step.appointment.id.reset();
    step.oldId = a.id;
    steps_.append(std::move(step));
}

bool WriteBatch::hasWrites() const {
    return std::any_of(steps_.begin(), steps_.end(), [](const Step& s) { return s.kind != Step::Kind::Line; });
}
