// Small helpers shared by the fuzz targets.
//
// libFuzzer calls LLVMFuzzerTestOneInput once per input on one thread; a target reports a fault
// by crashing (a sanitizer report, an uncaught exception or FuzzCheck), which libFuzzer records
// with the input that caused it.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace dayvane {

namespace fuzz {

// Stops the run with `what` when an expected property of the reader does not hold.
inline void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A zone with daylight-saving changes, so that date code meets gaps and overlaps.
inline void UseZoneWithDaylightSaving() {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
}

}  // namespace fuzz

}  // namespace dayvane
