// The writes of one pass over the store, collected first and then applied together by
// DatabaseHelper::apply: one transaction on the SQLite worker, committed once, so a pass that
// marks or moves many appointments goes to the disk once, and a pass cut short (an error, or the
// process killed) leaves the file as it was before the pass.
//
// A batch also carries whole diagnostic lines (addLine) in their places among the writes; apply
// writes them, and each write's own "[DEBUG DB] " lines, in exactly the order and with exactly the
// text that the same calls made one at a time would write.
// Thread: built and applied on the UI thread. A plain value: copying copies the steps.
#pragma once

#include "appointment.h"

#include <QList>
#include <QString>

#include <optional>

namespace dayvane {

class WriteBatch {
public:
    // A whole line for standard output (no prefix is added), written in its place.
    void addLine(QString line);
    // Like DatabaseHelper::updateAppointment(a): every column of a's row where id = a.id.
    // `readAs` is the row as the pass read it: when the stored row differs from it at apply time,
    // the write is left out (see DatabaseHelper::apply).
    void updateAppointment(const Appointment& a, std::optional<Appointment> readAs = std::nullopt);
    // Like DatabaseHelper::tryReschedule(a, notBefore): the new date is computed here and now
    // (which may throw std::range_error; then nothing is added). repeats == 0 adds nothing. The
    // moved record replaces a's row: its old row is deleted and the record inserted under a new
    // id, provided that row is still `a` as given.
    void tryReschedule(const Appointment& a, std::optional<LocalDateTime> notBefore = std::nullopt);

    // True when the batch holds at least one write (lines alone need no transaction).
    bool hasWrites() const;

    struct Step {
        enum class Kind { Line, Update, Reschedule };
        Kind kind = Kind::Line;
        QString line;                  // Line
        Appointment appointment;       // Update: as given; Reschedule: moved, done = 0, no id
        std::optional<qint64> oldId;   // Reschedule: the row it replaces
        std::optional<Appointment> readAs;  // the row as read when the step was made, if known
    };
    const QList<Step>& steps() const { return _steps; }

private:
    QList<Step> _steps;
};

}  // namespace dayvane
