// Appointment::fromMap over rows of arbitrary values: what a damaged or hand-edited database
// hands the store.
//
// The input drives a row: each of the seventeen columns is present or missing and holds NULL, an
// integer, a real, text or a blob; some rows get extra columns. Properties: fromMap either builds
// a record or raises AppointmentFormatError (std::range_error for a date beyond the representable
// range); a record it builds converts back with toMap and reads back equal; its appointment time
// can be computed.
#include "appointment.h"
#include "fuzz_support.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <stdexcept>

namespace dayvane {

namespace {

constexpr const char* kColumns[] = {"id",    "datum",      "wann", "text",  "hasNotification", "bell",
                                    "repeats", "origRepeats", "minutes", "dayOfWeek", "dayOfMonth", "week",
                                    "month", "done",       "music", "early", "uri"};

QString Text(FuzzedDataProvider& input) {
    return QString::fromUtf8(QByteArray::fromStdString(input.ConsumeRandomLengthString(64)));
}

SqlValue Value(FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 4)) {
        case 0: return std::monostate{};
        case 1: return input.ConsumeIntegral<qint64>();
        case 2: return input.ConsumeFloatingPoint<double>();
        case 3: return Text(input);
        default: return QByteArray::fromStdString(input.ConsumeRandomLengthString(16));
    }
}

}  // namespace

}  // namespace dayvane

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace dayvane;
    fuzz::UseZoneWithDaylightSaving();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dayvane;
    FuzzedDataProvider input(data, size);
    Row row;
    for (const char* column : kColumns) {
        if (input.ConsumeIntegralInRange(0, 15) == 0) continue;  // a missing column, now and then
        row.set(QLatin1String(column), Value(input));
    }
    while (input.remaining_bytes() > 0 && input.ConsumeBool()) row.set(Text(input), Value(input));

    Appointment appointment;
    try {
        appointment = Appointment::fromMap(row);
    } catch (const AppointmentFormatError&) {
        return 0;
    } catch (const std::range_error&) {
        return 0;
    }
    (void)row.toText();

    Appointment again;
    try {
        again = Appointment::fromMap(appointment.toMap());
    } catch (const AppointmentFormatError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        fuzz::Check(false, "a record read from a row reads back from its own row");
    }
    fuzz::Check(again == appointment, "toMap then fromMap gives the same record");

    try {
        (void)appointment.appointmentTime();
    } catch (const std::range_error&) {
        // a date at the edge of the range with an hour that rolls it over: documented
    }
    return 0;
}
