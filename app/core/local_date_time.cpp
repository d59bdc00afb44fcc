/*
 * Implements LocalDateTime on a single microsecond count. fields() turns it into calendar fields
 * through the civil wrappers, in UTC or local time. local() and utc() go the other way through
 * makeTm and a UTC conversion. Every value is built through fromMicrosecondsSinceEpoch, so the
 * ±100,000,000-day range is checked in one place. Text output fills a fixed buffer from one
 * fields() call. parseIso tries the store's fixed shape first, then a general ISO 8601 pattern,
 * and turns range errors into nullopt.
 */
#include "local_date_time.h"

#include "civil_time.h"

#include <QRegularExpression>

#include <ctime>
#include <stdexcept>

namespace dayvane {

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
// ±100,000,000 days around the epoch, the range of values this type promises to represent.
constexpr qint64 kMaxSeconds = 100'000'000LL * 86'400;

// Rounds toward negative infinity, unlike C++ division, which truncates: floorDiv(-1, 1000000) is
// -1, not 0. A value one microsecond before the epoch therefore falls in second -1.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The bound is 8,640,000,000,000 seconds in either direction.
void checkRange(qint64 seconds) {
    if (seconds < -kMaxSeconds || seconds > kMaxSeconds)
        throw std::range_error("date-time out of the representable range");
}

struct tm makeTm(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    // tm_year and tm_mon take any int; mktime/timegm normalise them. The month is folded into
    // the year here so that tm_year cannot overflow for large month counts.
    qint64 monthIndex = static_cast<qint64>(year) * 12 + (month - 1);
    // Example: year 2026, month 14 gives monthIndex 24325, y 2027 and tm_mon 1 (February 2027);
    // month 0 gives monthIndex 24311, y 2025 and tm_mon 11 (December 2025).
    qint64 y = floorDiv(monthIndex, 12);
    if (y - 1900 > INT32_MAX || y - 1900 < INT32_MIN)
        throw std::range_error("date-time out of the representable range");
    t.tm_year = static_cast<int>(y - 1900);
    t.tm_mon = static_cast<int>(monthIndex - y * 12);
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    t.tm_wday = -1;  // mktime sets it on success; -1 after the call means failure
    return t;
}

// Writes `value` (0 <= value < 10^width) as `width` digits with leading zeros; returns the end.
char* putDigits(char* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// Years within ±9999 get four digits, with "-" when negative. Wider years get a sign and six
// zero-padded digits when allowSixDigits is set, else the plain number: 12345 becomes "+012345" or
// "12345".
QString yearText(int year, bool allowSixDigits) {
    if (year >= -9999 && year <= 9999) {
        QString digits = QStringLiteral("%1").arg(qAbs(year), 4, 10, QLatin1Char('0'));
        return year < 0 ? QLatin1Char('-') + digits : digits;
    }
    QString digits = QStringLiteral("%1").arg(qAbs(year), 6, 10, QLatin1Char('0'));
    if (!allowSixDigits) return (year < 0 ? QStringLiteral("-") : QString()) + QString::number(qAbs(year));
    return (year < 0 ? QLatin1Char('-') : QLatin1Char('+')) + digits;
}

}  // namespace

// One conversion's worth of calendar fields, so a caller that needs several parts pays for a
// single conversion.
struct LocalDateTime::Fields {
    struct tm t;
    int micros;   // 0..999999 within the second
    long offset;  // the zone's offset from UTC in seconds (0 for UTC values)
};

LocalDateTime::LocalDateTime(qint64 us, bool isUtc) : _us(us), _utc(isUtc) {}

// The range check is on whole seconds, floored, so a negative microsecond count is checked against
// the second it lies in.
LocalDateTime LocalDateTime::fromMicrosecondsSinceEpoch(qint64 us, bool isUtc) {
    checkRange(floorDiv(us, kMicrosPerSecond));
    return LocalDateTime(us, isUtc);
}

namespace {
// The local zone's offset in seconds east of UTC, in force at `instant`.
long offsetAt(time_t instant) {
    struct tm t {};
    return civil::localFields(instant, &t);
}
}  // namespace

LocalDateTime LocalDateTime::local(int year, int month, int day, int hour, int minute, int second,
                                   int millisecond, int microsecond) {
    // Normalise the fields in the zone-free UTC calendar first (that is where roll-over happens),
    // then find the instant whose local reading is that wall-clock time. The offsets a day before
    // and a day after bracket any DST change: a reading valid under both is an overlap and takes
    // the earlier instant; a reading valid under neither lies in a gap and keeps the offset from
    // before the gap, so the clock shows the time moved forward by the shift.
    struct tm t = makeTm(year, month, day, hour, minute, second);
    // The conversion reads the fields as UTC, so `wall` is the rolled-over wall-clock reading
    // counted in seconds, not yet an instant.
    time_t wall = civil::fromUtcFields(&t);
    // makeTm left tm_wday at -1; a successful conversion sets it to 0..6, so -1 here means the
    // fields could not be converted.
    if (t.tm_wday == -1) throw std::range_error("date-time out of the representable range");
    checkRange(wall);
    long before = offsetAt(wall - 86400);
    long after = offsetAt(wall + 86400);
    time_t candidates[2] = {wall - before, wall - after};
    std::optional<time_t> chosen;
    for (time_t c : candidates) {
        // A candidate is valid when the offset at that instant reproduces the reading. In the
        // Berlin autumn overlap, 02:30 has before 7200 and after 3600; both 00:30Z and 01:30Z are
        // valid, and the earlier one, 02:30 summer time, is chosen.
        if (offsetAt(c) == wall - c && (!chosen || c < *chosen)) chosen = c;
    }
    // In the Berlin spring gap, 02:30 has before 3600 and after 7200; neither 01:30Z nor 00:30Z
    // reproduces the reading, so wall - before gives 01:30Z, which reads as 03:30.
    time_t seconds = chosen ? *chosen : wall - before;
    // Sub-second parts are added after the offset is chosen, so they never affect it;
    // fromMicrosecondsSinceEpoch checks the range again with them included.
    qint64 us = static_cast<qint64>(seconds) * kMicrosPerSecond +
                static_cast<qint64>(millisecond) * 1000 + microsecond;
    return fromMicrosecondsSinceEpoch(us, false);
}

LocalDateTime LocalDateTime::utc(int year, int month, int day, int hour, int minute, int second,
                                 int millisecond, int microsecond) {
    struct tm t = makeTm(year, month, day, hour, minute, second);
    time_t seconds = civil::fromUtcFields(&t);
    if (t.tm_wday == -1) throw std::range_error("date-time out of the representable range");
    checkRange(seconds);
    qint64 us = static_cast<qint64>(seconds) * kMicrosPerSecond +
                static_cast<qint64>(millisecond) * 1000 + microsecond;
    return fromMicrosecondsSinceEpoch(us, true);
}

LocalDateTime::Fields LocalDateTime::fields() const {
    Fields f{};
    // Flooring keeps micros in 0..999999 for negative counts: -1 µs is second -1 with micros
    // 999999.
    time_t seconds = static_cast<time_t>(floorDiv(_us, kMicrosPerSecond));
    f.micros = static_cast<int>(_us - static_cast<qint64>(seconds) * kMicrosPerSecond);
    if (_utc) {
        civil::utcFields(seconds, &f.t);
        f.offset = 0;
    } else {
        // localFields also returns the zone's offset, so the offset comes from the same conversion
        // as the fields.
        f.offset = civil::localFields(seconds, &f.t);
    }
    return f;
}

int LocalDateTime::year() const { return fields().t.tm_year + 1900; }
int LocalDateTime::month() const { return fields().t.tm_mon + 1; }
int LocalDateTime::day() const { return fields().t.tm_mday; }
int LocalDateTime::hour() const { return fields().t.tm_hour; }
int LocalDateTime::minute() const { return fields().t.tm_min; }
int LocalDateTime::second() const { return fields().t.tm_sec; }
int LocalDateTime::millisecond() const { return fields().micros / 1000; }
int LocalDateTime::microsecond() const { return fields().micros % 1000; }
int LocalDateTime::weekday() const {
    int w = fields().t.tm_wday;  // Sunday = 0
    // tm_wday counts Sunday as 0; mapping it to 7 gives Monday 1 through Sunday 7.
    return w == 0 ? 7 : w;
}
int LocalDateTime::timeZoneOffsetSeconds() const {
    return _utc ? 0 : static_cast<int>(fields().offset);
}

// The day's fields are rebuilt through local(), so a UTC value yields local midnight of its UTC
// date, and a midnight that falls in a DST gap follows local()'s gap rule.
LocalDateTime LocalDateTime::startOfDay() const {
    const Fields f = fields();
    return local(f.t.tm_year + 1900, f.t.tm_mon + 1, f.t.tm_mday);
}

LocalDateTime LocalDateTime::addMicroseconds(qint64 us) const {
    qint64 sum = 0;
    // Overflow of the 64-bit sum throws the same range_error as an out-of-range result.
    if (__builtin_add_overflow(_us, us, &sum)) throw std::range_error("date-time out of the representable range");
    return fromMicrosecondsSinceEpoch(sum, _utc);
}

LocalDateTime LocalDateTime::addSeconds(qint64 seconds) const {
    qint64 us = 0;
    // A second count too large to express in microseconds is caught here rather than wrapping.
    if (__builtin_mul_overflow(seconds, kMicrosPerSecond, &us))
        throw std::range_error("date-time out of the representable range");
    return addMicroseconds(us);
}

bool LocalDateTime::isSameDay(const LocalDateTime& other) const {
    Fields a = fields();
    Fields b = other.fields();
    return a.t.tm_year == b.t.tm_year && a.t.tm_mon == b.t.tm_mon && a.t.tm_mday == b.t.tm_mday;
}

QString LocalDateTime::formatted(char separator, bool sixDigitYears) const {
    // One conversion to calendar fields for the whole text: the store writes one per row.
    const Fields f = fields();
    const int year = f.t.tm_year + 1900;
    // At most 27 characters reach the buffer (four-digit year, fields, six fraction digits, "Z"),
    // so 32 is enough.
    char buffer[32];
    char* out = buffer;
    QString text;
    // Years 0..9999 go straight into the buffer; any other year becomes a QString prefix from
    // yearText, and the buffer is appended after it.
    if (year >= 0 && year <= 9999)
        out = putDigits(out, year, 4);
    else
        text = yearText(year, sixDigitYears);
    *out++ = '-';
    out = putDigits(out, f.t.tm_mon + 1, 2);
    *out++ = '-';
    out = putDigits(out, f.t.tm_mday, 2);
    *out++ = separator;
    out = putDigits(out, f.t.tm_hour, 2);
    *out++ = ':';
    out = putDigits(out, f.t.tm_min, 2);
    *out++ = ':';
    out = putDigits(out, f.t.tm_sec, 2);
    *out++ = '.';
    out = putDigits(out, f.micros / 1000, 3);
    // Microseconds appear only when non-zero: .123 stays three digits, while .123456 gets six.
    if (f.micros % 1000 != 0) out = putDigits(out, f.micros % 1000, 3);
    if (_utc) *out++ = 'Z';
    text += QLatin1String(buffer, out - buffer);
    return text;
}

QString LocalDateTime::toIso() const { return formatted('T', true); }

QString LocalDateTime::toDisplayString() const { return formatted(' ', false); }

QString LocalDateTime::zoneOffsetText() const {
    return formatDurationText(static_cast<qint64>(timeZoneOffsetSeconds()) * kMicrosPerSecond);
}

QString formatDurationText(qint64 microseconds) {
    // Negate in unsigned arithmetic so that the most negative value does not overflow.
    bool negative = microseconds < 0;
    quint64 magnitude = negative ? 0 - static_cast<quint64>(microseconds) : static_cast<quint64>(microseconds);
    // Example: -5,400,000,000 µs gives magnitude 5,400,000,000, hours 1, rest 1,800,000,000 and
    // minutes 30, so the text is "-1:30:00.000000".
    const quint64 hours = magnitude / 3'600'000'000ULL;
    quint64 rest = magnitude % 3'600'000'000ULL;
    const int minutes = int(rest / 60'000'000ULL);
    rest %= 60'000'000ULL;
    const int seconds = int(rest / 1'000'000ULL);
    const int micros = int(rest % 1'000'000ULL);
    char buffer[48];
    char* out = buffer;
    if (negative) *out++ = '-';
    // Hours have no fixed width, so their digits are collected in reverse and copied out
    // backwards; the do-while writes "0" for zero hours.
    char hourDigits[24];
    int count = 0;
    quint64 h = hours;
    do {
        hourDigits[count++] = char('0' + h % 10);
        h /= 10;
    } while (h != 0);
    while (count > 0) *out++ = hourDigits[--count];
    *out++ = ':';
    out = putDigits(out, minutes, 2);
    *out++ = ':';
    out = putDigits(out, seconds, 2);
    *out++ = '.';
    out = putDigits(out, micros, 6);
    return QString::fromLatin1(buffer, out - buffer);
}

namespace {

// The form the store writes, "2026-05-02T09:05:00.000" (local, milliseconds), read without the
// general pattern below: the store parses one per row.
std::optional<LocalDateTime> parseStoredForm(const QString& text) {
    // 'd' positions take any ASCII digit and every other position must match exactly, so only the
    // 23-character stored form passes.
    static constexpr char kShape[] = "dddd-dd-ddTdd:dd:dd.ddd";
    if (text.size() != qsizetype(sizeof kShape - 1)) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (kShape[i] == 'd' ? (c < u'0' || c > u'9') : c != QLatin1Char(kShape[i])) return std::nullopt;
    }
    auto number = [&text](int from, int length) {
        int value = 0;
        for (int i = from; i < from + length; ++i) value = value * 10 + (text[i].unicode() - u'0');
        return value;
    };
    // Out-of-range digits such as month 13 are not rejected here; local() rolls them over as it
    // does for any caller.
    return LocalDateTime::local(number(0, 4), number(5, 2), number(8, 2), number(11, 2), number(14, 2),
                                number(17, 2), number(20, 3), 0);
}

}  // namespace

std::optional<LocalDateTime> LocalDateTime::parseIso(const QString& text) {
    // Text the fast path rejects, including every other valid ISO form, falls through to the
    // regular expression.
    if (std::optional<LocalDateTime> stored = parseStoredForm(text)) return stored;
    // Group 1 is the year with optional sign, 2–3 month and day, 4–6 the time, 7 the fraction, 8
    // the whole zone part, and 9–11 the offset's sign, hours and minutes. A bare Z fills group 8
    // but not 9.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
        R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;

    auto number = [&m](int group) { return m.captured(group).isEmpty() ? 0 : m.captured(group).toInt(); };
    int year = m.captured(1).toInt();
    int month = number(2);
    int day = number(3);
    int hour = number(4);
    int minute = number(5);
    int second = number(6);
    int millisecond = 0;
    int microsecond = 0;
    if (!m.captured(7).isEmpty()) {
        // The fraction is cut or padded to six digits: ".5" becomes 500000 µs, and ".1234567"
        // becomes 123456.
        QString fraction = m.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
        int micros = fraction.toInt();
        millisecond = micros / 1000;
        microsecond = micros % 1000;
    }
    try {
        // Without a zone part the value is local. Otherwise the fields are read as UTC and the
        // numeric offset is subtracted: "10:00+01:00" gives 09:00Z.
        if (m.captured(8).isEmpty())
            return local(year, month, day, hour, minute, second, millisecond, microsecond);
        LocalDateTime value = utc(year, month, day, hour, minute, second, millisecond, microsecond);
        if (!m.captured(9).isEmpty()) {
            int offsetMinutes = number(10) * 60 + number(11);
            if (m.captured(9) == QLatin1String("-")) offsetMinutes = -offsetMinutes;
            value = value.addSeconds(-static_cast<qint64>(offsetMinutes) * 60);
        }
        return value;
    } catch (const std::range_error&) {
        return std::nullopt;
    }
}

}  // namespace dayvane
