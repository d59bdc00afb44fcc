// The month grid's data: six weeks of day records from Sunday to Saturday.
//
// Pure calendar logic in local time (no widgets); the grid widget draws what buildCalendar
// returns. Thread: any; reads nothing but its arguments.
#pragma once

#include "local_date_time.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace dayvane {

// One day cell, made fresh on every build of the grid.
struct CalendarDay {
    LocalDateTime date;  // local midnight of the cell's day
    bool isCurrentMonth = false;
    bool isToday = false;  // only ever true for days of the displayed month
    bool hasAppointments = false;
    bool isSelected = false;

    // The day of the month without leading zero: "1" to "31".
    QString label() const;
};

// Local midnights keyed by calendar day, so that membership is by year, month and day.
class DaySet {
public:
    void insert(const LocalDateTime& day);
    bool contains(const LocalDateTime& day) const;
    int size() const { return static_cast<int>(_days.size()); }
    bool operator==(const DaySet&) const = default;

private:
    static qint64 key(const LocalDateTime& day);
    QSet<qint64> _days;
};

// Same year, month and day, each read in its own zone; the time of day is ignored.
bool isSameDay(const LocalDateTime& a, const LocalDateTime& b);

// Six weeks of seven records, 42 in all, from F - L days through F - L + 41 days, where F is the
// first of `month`'s month and L its weekday counted Sunday = 0. `today` is read once by the caller.
QList<QList<CalendarDay>> buildCalendar(const LocalDateTime& month, const LocalDateTime& selectedDay,
                                         const DaySet& appointmentDays, const LocalDateTime& today);

// "Su" ... "Sa".
const QStringList& weekDayLabels();
// "May 2026".
QString monthTitle(const LocalDateTime& month);

}  // namespace dayvane
