#include "civil_time.h"

namespace dayvane::civil {

void utcFields(time_t instant, struct tm* fields) { gmtime_r(&instant, fields); }

long localFields(time_t instant, struct tm* fields) {
    localtime_r(&instant, fields);
    return fields->tm_gmtoff;
}

time_t fromUtcFields(struct tm* fields) { return timegm(fields); }

// glibc's own rules decide when the zone is read again (local_zone.h makes it do so).
void localZoneChanged() {}

}  // namespace dayvane::civil
