#include "appointment_section.h"

#include "calendar_day.h"
#include "database_helper.h"

#include <algorithm>

namespace {
const QStringList& weekdayNames() {
    static const QStringList names{u"Monday"_qs, u"Tuesday"_qs,  u"Wednesday"_qs, u"Thursday"_qs,
                                   u"Friday"_qs, u"Saturday"_qs, u"Sunday"_qs};
    return names;
}

LocalDateTime midnightOf(const LocalDateTime& value) {
    return LocalDateTime::local(value.year(), value.month(), value.day());
}
}  // namespace

QString formatTime(TimeOfDay time) {
    const int hour = time.hour == 0 ? 12 : (time.hour > 12 ? time.hour - 12 : time.hour);
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute, 2, 10, QLatin1Char('0'))
        .arg(time.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString sectionTitle(const LocalDateTime& day) {
    return monthNames()[day.month()] + QLatin1Char(' ') + QString::number(day.day()) + QStringLiteral(" - ") +
           weekdayNames()[day.weekday() - 1];
}

QList<AppointmentSection> buildSections(const LocalDateTime& startDay, const QList<Appointment>& appointments) {
    QList<AppointmentSection> sections;
    const LocalDateTime first = midnightOf(startDay);
    sections.append({sectionTitle(first), first, {{QString(), QString::fromLatin1(kPlaceholderText), true, std::nullopt}}});

    for (const Appointment& appointment : appointments) {
        const LocalDateTime key = midnightOf(appointment.datum);
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const AppointmentSection& s) { return s.day.isSameInstant(key); });
        if (section == sections.end()) {
            sections.append({sectionTitle(key), key, {}});
            section = sections.end() - 1;
        }
        section->rows.append({formatTime(appointment.wann), appointment.text, false, appointment});
    }
    std::stable_sort(sections.begin(), sections.end(),
                     [](const AppointmentSection& a, const AppointmentSection& b) { return a.day < b.day; });
    return sections;
}

QCoro::Task<QList<AppointmentSection>> _fetchSections(LocalDateTime startDay) {
    const QList<Appointment> appointments = co_await DatabaseHelper::instance().getUpcomingAppointments(startDay);
    co_return buildSections(startDay, appointments);
}
