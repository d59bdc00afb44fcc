// The C library's calendar conversions that LocalDateTime stands on, as a seam: glibc offers
// timegm, gmtime_r and localtime_r with tm_gmtoff over any 64-bit instant; Windows' C run time
// has none of those names and a narrower range, so it gets its own implementation. One .cpp per
// platform (linux/, windows/), chosen by CMake.
//
// Thread: any (the local zone is read as the C library or the system has it now).
#pragma once

#include <ctime>

namespace dayvane::civil {

// The UTC calendar fields of `instant` (as gmtime_r).
void utcFields(time_t instant, struct tm* fields);

// The local calendar fields of `instant` (as localtime_r); returns the zone's offset from UTC at
// that instant in seconds (tm_gmtoff).
long localFields(time_t instant, struct tm* fields);

// The instant whose UTC calendar fields are `fields`, out-of-range fields rolled over; `fields`
// is normalised in place with tm_wday and tm_yday set (as timegm). On overflow tm_wday is -1.
time_t fromUtcFields(struct tm* fields);

// Makes the next local conversions read the system's zone afresh (after the zone was changed).
void localZoneChanged();

}  // namespace dayvane::civil
