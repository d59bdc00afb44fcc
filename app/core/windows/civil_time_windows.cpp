// Windows' C run time converts only instants from 1970 to 3000 and has no timegm: the UTC
// calendar is computed here (proleptic Gregorian, any 64-bit instant), and the local offset
// comes from the run time's local time inside its range, the nearest instant of the range
// outside it.
#include "civil_time.h"

#include <cstdint>
#include <limits>

namespace dayvane::civil {

namespace {

constexpr int64_t kSecondsPerDay = 86'400;
// _localtime64_s accepts 0 to 32535215999 (3000-12-31 23:59:59 UTC).
constexpr int64_t kLastLocalInstant = 32'535'215'999LL;

int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2;
    const int64_t era = floorDiv(year, 400);
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

bool fill(int64_t seconds, struct tm* fields) {
    const int64_t days = floorDiv(seconds, kSecondsPerDay);
    const int64_t secondOfDay = seconds - days * kSecondsPerDay;
    const int64_t z = days + 719'468;
    const int64_t era = floorDiv(z, 146'097);
    const int64_t dayOfEra = z - era * 146'097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2);
    const int64_t tmYear = year - 1900;
    if (tmYear < std::numeric_limits<int>::min() || tmYear > std::numeric_limits<int>::max()) return false;
    fields->tm_year = static_cast<int>(tmYear);
    fields->tm_mon = static_cast<int>(month - 1);
    fields->tm_mday = static_cast<int>(day);
    fields->tm_hour = static_cast<int>(secondOfDay / 3600);
    fields->tm_min = static_cast<int>(secondOfDay / 60 % 60);
    fields->tm_sec = static_cast<int>(secondOfDay % 60);
    fields->tm_wday = static_cast<int>(days + 4 - floorDiv(days + 4, 7) * 7);  // 1970-01-01 was a Thursday
    fields->tm_yday = static_cast<int>(days - daysFromCivil(year, 1, 1));
    fields->tm_isdst = 0;
    return true;
}

}  // namespace

void utcFields(time_t instant, struct tm* fields) { fill(static_cast<int64_t>(instant), fields); }

long localFields(time_t instant, struct tm* fields) {
    int64_t probe = static_cast<int64_t>(instant);
    if (probe < 0) probe = 0;
    if (probe > kLastLocalInstant) probe = kLastLocalInstant;
    const __time64_t probeTime = probe;
    struct tm local {};
    long offset = 0;
    if (_localtime64_s(&local, &probeTime) == 0) {
        struct tm asUtc = local;
        asUtc.tm_isdst = 0;
        offset = static_cast<long>(static_cast<int64_t>(fromUtcFields(&asUtc)) - probe);
    }
    fill(static_cast<int64_t>(instant) + offset, fields);
    fields->tm_isdst = local.tm_isdst > 0 ? 1 : 0;
    return offset;
}

time_t fromUtcFields(struct tm* fields) {
    // Months fold into years first; days, hours, minutes and seconds are then plain offsets.
    const int64_t months = static_cast<int64_t>(fields->tm_mon);
    const int64_t year = static_cast<int64_t>(fields->tm_year) + 1900 + floorDiv(months, 12);
    const int64_t month = months - floorDiv(months, 12) * 12 + 1;
    const int64_t days = daysFromCivil(year, month, 1) + static_cast<int64_t>(fields->tm_mday) - 1;
    const int64_t seconds = days * kSecondsPerDay + static_cast<int64_t>(fields->tm_hour) * 3600 +
                            static_cast<int64_t>(fields->tm_min) * 60 + static_cast<int64_t>(fields->tm_sec);
    if (!fill(seconds, fields)) {
        fields->tm_wday = -1;
        return static_cast<time_t>(-1);
    }
    return static_cast<time_t>(seconds);
}

void localZoneChanged() { _tzset(); }

}  // namespace dayvane::civil
