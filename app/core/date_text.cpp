/*
 * Turns hours and minutes, month and weekday numbers, and counts into English display text, using
 * fixed name tables.
 */
#include "date_text.h"

#include <QStringList>

namespace dayvane {

QString formatTime(TimeOfDay time) {
    // The 12-hour face: 0 -> 12, 12 stays 12, 14 -> 2. AM or PM is chosen from the unconverted
    // hour, so hour 0 reads "12:05 AM" and hour 12 reads "12:00 PM".
    const int hour = time.hour == 0 ? 12 : (time.hour > 12 ? time.hour - 12 : time.hour);
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute, 2, 10, QLatin1Char('0'))
        .arg(time.hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString monthName(int month) {
    static const QStringList names{u"January"_qs, u"February"_qs, u"March"_qs,     u"April"_qs,
                                   u"May"_qs,     u"June"_qs,     u"July"_qs,      u"August"_qs,
                                   u"September"_qs, u"October"_qs, u"November"_qs, u"December"_qs};
    // The range check keeps names[month - 1] inside the twelve entries; 0 or 13 give an empty
    // text.
    return month >= 1 && month <= 12 ? names[month - 1] : QString();
}

QString weekdayName(int weekday) {
    static const QStringList names{u"Monday"_qs, u"Tuesday"_qs,  u"Wednesday"_qs, u"Thursday"_qs,
                                   u"Friday"_qs, u"Saturday"_qs, u"Sunday"_qs};
    return weekday >= 1 && weekday <= 7 ? names[weekday - 1] : QString();
}

QString ordinalSuffix(qint64 n) {
    // Checked before the last digit, so 11, 12 and 13 take "th".
    if (n == 11 || n == 12 || n == 13) return QStringLiteral("th");
    switch (n % 10) {
        case 1: return QStringLiteral("st");
        case 2: return QStringLiteral("nd");
        case 3: return QStringLiteral("rd");
        default: return QStringLiteral("th");
    }
}

QString ordinal(qint64 n) { return QString::number(n) + ordinalSuffix(n); }

}  // namespace dayvane
