/*
 * Turns the store's upcoming appointments into per-day sections for the list. buildSections seeds
 * the start day's section with the placeholder row. It then files each appointment under its local
 * day, creating a section when a new day appears, and finally sorts the sections by day.
 * fetchSections awaits the store query and passes the result to buildSections.
 */
#include "appointment_section.h"

#include "database_helper.h"

#include <algorithm>

namespace dayvane {

QString sectionTitle(const LocalDateTime& day) {
    return monthName(day.month()) + QLatin1Char(' ') + QString::number(day.day()) + QStringLiteral(" - ") +
           weekdayName(day.weekday());
}

QList<AppointmentSection> buildSections(const LocalDateTime& startDay, const QList<Appointment>& appointments) {
    QList<AppointmentSection> sections;
    const LocalDateTime first = startDay.startOfDay();
    // Being added first, the placeholder stays the first row of the start day's section, ahead of
    // that day's appointments.
    sections.append({sectionTitle(first), first, {{QString(), QString::fromLatin1(kPlaceholderText), true, std::nullopt}}});

    for (const Appointment& appointment : appointments) {
        const LocalDateTime key = appointment.datum.startOfDay();
        // A linear search over the sections made so far; days are compared by their local
        // midnights as instants.
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const AppointmentSection& s) { return s.day.isSameInstant(key); });
        if (section == sections.end()) {
            sections.append({sectionTitle(key), key, {}});
            section = sections.end() - 1;
        }
        section->rows.append({formatTime(appointment.wann), appointment.text, false, appointment});
    }
    // Sorting makes the order independent of where each day's first appointment came in the input;
    // an appointment before startDay would place its section ahead of the start day's.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const AppointmentSection& a, const AppointmentSection& b) { return a.day < b.day; });
    return sections;
}

QCoro::Task<QList<AppointmentSection>> fetchSections(LocalDateTime startDay) {
    const QList<Appointment> appointments = co_await DatabaseHelper::instance().getUpcomingAppointments(startDay);
    co_return buildSections(startDay, appointments);
}

}  // namespace dayvane
