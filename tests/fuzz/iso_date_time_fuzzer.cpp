// The ISO 8601 parser that reads every stored `datum`.
//
// Properties: arbitrary text either parses or yields nullopt (a value beyond the representable
// range may raise std::range_error, as documented; nothing else escapes), and whatever parses
// survives a round trip through its own UTC text form unchanged.
#include "fuzz_support.h"
#include "local_date_time.h"

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace dayvane;
    fuzz::UseZoneWithDaylightSaving();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dayvane;
    const QString text = QString::fromUtf8(fuzz::Bytes(data, size));
    std::optional<LocalDateTime> parsed;
    try {
        parsed = LocalDateTime::parseIso(text);
    } catch (const std::range_error&) {
        return 0;
    }
    if (!parsed) return 0;

    const LocalDateTime utc = parsed->toUtc();
    const std::optional<LocalDateTime> again = LocalDateTime::parseIso(utc.toIso());
    fuzz::Check(again.has_value(), "the UTC text form of a parsed value parses");
    fuzz::Check(*again == utc, "the UTC text form round-trips to the same instant");

    // The local fields and text forms must be computable for every value the parser accepts.
    const LocalDateTime local = parsed->toLocal();
    fuzz::Check(local.month() >= 1 && local.month() <= 12, "month within 1..12");
    fuzz::Check(local.day() >= 1 && local.day() <= 31, "day within 1..31");
    fuzz::Check(local.hour() >= 0 && local.hour() <= 23, "hour within 0..23");
    (void)local.toDisplayString();
    (void)local.zoneOffsetText();
    return 0;
}
