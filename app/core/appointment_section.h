// The upcoming list's data: appointments from a start day on, grouped into one section per day.
//
// The start day always has a section, and it begins with the "Tap to add..." placeholder row.
// Sections come out sorted by day; rows keep the order of the query (date, then time of day).
// Thread: the UI thread (fetchSections awaits the store).
#pragma once

#include "appointment.h"
#include "date_text.h"
#include "local_date_time.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace dayvane {

struct AppointmentListEntry {
    QString time;  // "9:05 AM"; empty for the placeholder row
    QString text;  // the appointment's text, or "Tap to add..."
    bool isPlaceholder = false;
    std::optional<Appointment> appointment;  // none for the placeholder row
};

struct AppointmentSection {
    QString title;     // "May 2 - Saturday"
    LocalDateTime day; // local midnight of the section's day
    QList<AppointmentListEntry> rows;
};

inline constexpr const char* kPlaceholderText = "Tap to add...";

// Month name, day of the month and weekday name: "May 2 - Saturday".
QString sectionTitle(const LocalDateTime& day);
// Groups `appointments` (as the store returns them) below a first section for `startDay`.
QList<AppointmentSection> buildSections(const LocalDateTime& startDay, const QList<Appointment>& appointments);
// Queries the store (startDay, limit 100, 6 weeks) and groups the result. Store failures reach
// the caller.
QCoro::Task<QList<AppointmentSection>> fetchSections(LocalDateTime startDay);

}  // namespace dayvane
