// Fuzz target: the calendar file import (ICalendarFile::read), the entry for outside input.
// Any input must either give events or raise ICalendarError: no crash, no other exception, no
// hang, no unbounded memory.
#include "icalendar_file.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dayvane;
    static const LocalDateTime now = LocalDateTime::utc(2026, 12, 17, 10, 0);
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QList<ICalendarFile::ImportedEvent> events = ICalendarFile::read(input, now);
        for (const ICalendarFile::ImportedEvent& event : events) (void)event.appointment.toMap();
    } catch (const ICalendarError&) {
    }
    return 0;
}
