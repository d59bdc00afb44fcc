#include "icalendar_file.h"

#include "repeat_rule.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStringList>
#include <QTimeZone>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace dayvane {

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
// Bounds the walk through a series whose end has to be found one occurrence at a time (rules
// with COUNT, or a series that has ended); further occurrences are not looked at.
constexpr int kMaxRecurrenceSteps = 50'000;
// Observances are charged for their years up to this far past now (or past the latest event).
constexpr int kZoneYearsAhead = 50;
const char* const kProductId = "-//Quenmoor//Dayvane//EN";
const char* const kNoteProperty = "X-DAYVANE-NOTE";

// ---------------------------------------------------------------------------------------------
// libical ownership helpers

struct ComponentDeleter {
    void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using ComponentPtr = std::unique_ptr<icalcomponent, ComponentDeleter>;

struct ParserDeleter {
    void operator()(icalparser* p) const { icalparser_free(p); }
};

struct IteratorDeleter {
    void operator()(icalrecur_iterator* i) const { icalrecur_iterator_free(i); }
};
using IteratorPtr = std::unique_ptr<icalrecur_iterator, IteratorDeleter>;

QString fromC(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

[[noreturn]] void fail(int line, const QString& message) {
    throw ICalendarError(QStringLiteral("line %1: %2").arg(line).arg(message).toStdString());
}

// libical's zone cache is process-wide and not locked.
std::mutex& libicalMutex() {
    static std::mutex mutex;
    return mutex;
}

// The file's one budget of repeat-rule steps, its progress and its cancel flag. Progress runs
// over the parsed lines first and then the events.
class Work {
public:
    explicit Work(ICalendarFile::ReadControl* control) : _control(control) {}

    void setTotal(qint64 total) { _total = std::max<qint64>(1, total); }

    // One more unit of progress; throws ICalendarCancelled once the control asks for it.
    void advance() {
        ++_done;
        if (!_control || (_done & 0xFF) != 1) return;
        if (_control->cancelled.load(std::memory_order_relaxed)) throw ICalendarCancelled();
        _control->permille.store(int(std::min<qint64>(1000, _done * 1000 / _total)), std::memory_order_relaxed);
    }

    // Takes `steps` from the budget; past it the file is refused at `line`, naming `what`.
    void spend(qint64 steps, int line, const QString& what) {
        _spent += steps;
        if (_spent > ICalendarFile::kMaxRepeatSteps)
            fail(line, QStringLiteral("%1: the file's repeat rules and time zones need more than %2 steps to work "
                                      "out; nothing was imported")
                           .arg(what)
                           .arg(ICalendarFile::kMaxRepeatSteps));
        if (_control && (_spent & 0x3FF) < steps && _control->cancelled.load(std::memory_order_relaxed))
            throw ICalendarCancelled();
    }

private:
    ICalendarFile::ReadControl* _control;
    qint64 _total = 1;
    qint64 _done = 0;
    qint64 _spent = 0;
};

// ---------------------------------------------------------------------------------------------
// Content lines with their line numbers. libical unfolds and parses; the lines are split here
// only so that every problem can be reported with the line it is on.

struct ContentLine {
    QByteArray text;
    int line = 0;  // 1-based number of the first physical line
};

std::vector<ContentLine> contentLines(const QByteArray& data) {
    std::vector<ContentLine> lines;
    qsizetype pos = 0;
    if (data.startsWith("\xEF\xBB\xBF")) pos = 3;
    int lineNumber = 0;
    while (pos < data.size()) {
        ++lineNumber;
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r') ++end;
        QByteArray physical = data.mid(pos, end - pos);
        // CRLF, LF and a lone CR all end a line.
        pos = end + 1;
        if (end < data.size() && data[end] == '\r' && pos < data.size() && data[pos] == '\n') ++pos;
        if (physical.contains('\0')) fail(lineNumber, QStringLiteral("the line holds a NUL character"));
        // Blank lines carry nothing; some producers put them even between folded parts.
        if (physical.trimmed().isEmpty()) continue;
        if (!physical.isEmpty() && (physical[0] == ' ' || physical[0] == '\t') && !lines.empty()) {
            lines.back().text += physical.mid(1);
        } else {
            lines.push_back({physical, lineNumber});
        }
        if (lines.back().text.size() > ICalendarFile::kMaxLineBytes)
            fail(lines.back().line, QStringLiteral("content line longer than %1 bytes").arg(ICalendarFile::kMaxLineBytes));
    }
    return lines;
}

void checkUtf8(const QByteArray& data) {
    QStringDecoder whole(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(whole(data));
    if (!whole.hasError()) return;
    int lineNumber = 1;
    qsizetype start = 0;
    while (start <= data.size()) {
        qsizetype end = data.indexOf('\n', start);
        if (end < 0) end = data.size();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)QString(decoder(QByteArrayView(data).sliced(start, end - start)));
        if (decoder.hasError()) fail(lineNumber, QStringLiteral("the text is not UTF-8"));
        start = end + 1;
        ++lineNumber;
    }
    fail(1, QStringLiteral("the text is not UTF-8"));
}

// Whether the line's name (what comes before the first ':' or ';', blanks trimmed, as libical
// reads it) is `keyword`, so that the nesting followed here is the one libical builds.
bool hasName(const QByteArray& line, const char* keyword) {
    qsizetype end = 0;
    while (end < line.size() && line[end] != ':' && line[end] != ';') ++end;
    return line.left(end).trimmed().compare(keyword, Qt::CaseInsensitive) == 0;
}

QString componentName(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    return QString::fromUtf8(line.mid(colon + 1).trimmed()).toUpper();
}

// A parsed calendar: the top-level components and the first line of every component, in the
// order their BEGIN lines appear (libical adds components to their parent in that order, so a
// pre-order walk meets them in the same order).
struct ParsedFile {
    std::vector<ComponentPtr> roots;
    std::vector<int> beginLines;
};

ParsedFile parseFile(const QByteArray& data, Work& work) {
    if (data.size() > ICalendarFile::kMaxFileBytes)
        fail(1, QStringLiteral("the file is larger than %1 MB").arg(ICalendarFile::kMaxFileBytes / (1024 * 1024)));
    checkUtf8(data);
    const std::vector<ContentLine> lines = contentLines(data);
    // Every line is parsed; an event is about one line in ten.
    work.setTotal(qint64(lines.size()) + qint64(lines.size()) / 10);

    ParsedFile parsed;
    std::unique_ptr<icalparser, ParserDeleter> parser(icalparser_new());
    struct Open {
        QString name;
        int line;
    };
    std::vector<Open> open;
    for (const ContentLine& line : lines) {
        const bool begins = hasName(line.text, "BEGIN");
        const bool ends = hasName(line.text, "END");
        work.advance();
        if (begins) {
            // Checked before libical sees the line, so that nothing deeper is ever built.
            if (open.size() >= size_t(ICalendarFile::kMaxNesting))
                fail(line.line, QStringLiteral("components nested deeper than %1 levels").arg(ICalendarFile::kMaxNesting));
            open.push_back({componentName(line.text), line.line});
            parsed.beginLines.push_back(line.line);
        } else if (ends) {
            if (open.empty()) fail(line.line, QStringLiteral("END:%1 without BEGIN").arg(componentName(line.text)));
            open.pop_back();
        } else if (open.empty() && !line.text.trimmed().isEmpty()) {
            fail(line.line, QStringLiteral("text outside any component"));
        }
        QByteArray copy = line.text;  // libical takes a mutable C string
        icalcomponent* root = icalparser_add_line(parser.get(), copy.data());
        if (root) parsed.roots.emplace_back(root);
    }
    if (!open.empty()) {
        const int last = lines.empty() ? 1 : lines.back().line;
        fail(last, QStringLiteral("the file ends inside %1 (begun at line %2): END:%1 is missing")
                       .arg(open.back().name)
                       .arg(open.back().line));
    }
    if (parsed.roots.empty()) fail(1, QStringLiteral("no VCALENDAR component"));
    return parsed;
}

// Walks the components in pre-order and hands each one its BEGIN line. Iterative, so that the
// depth of the file does not reach the stack.
template <typename F>
void forEachComponent(icalcomponent* root, const std::vector<int>& beginLines, size_t& index, F&& visit) {
    std::vector<icalcomponent*> pending{root};
    std::vector<icalcomponent*> children;
    while (!pending.empty()) {
        icalcomponent* component = pending.back();
        pending.pop_back();
        const int line = index < beginLines.size() ? beginLines[index] : 0;
        ++index;
        visit(component, line);
        children.clear();
        for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT); child;
             child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT)) {
            children.push_back(child);
        }
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

QString kindName(icalcomponent* component) {
    const char* name = icalcomponent_kind_to_string(icalcomponent_isa(component));
    return name && *name ? QString::fromUtf8(name) : QStringLiteral("component");
}

QString uidOf(icalcomponent* component) {
    icalproperty* uid = icalcomponent_get_first_property(component, ICAL_UID_PROPERTY);
    return uid ? fromC(icalproperty_get_uid(uid)) : QString();
}

QString describe(icalcomponent* component) {
    QString text = kindName(component);
    const QString uid = uidOf(component);
    if (!uid.isEmpty()) text += QStringLiteral(" (UID %1)").arg(uid);
    return text;
}

// Fails with libical's first complaint about any component, naming the component and its line.
void checkErrors(const ParsedFile& parsed) {
    size_t index = 0;
    for (const ComponentPtr& root : parsed.roots) {
        if (icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
            const int line = index < parsed.beginLines.size() ? parsed.beginLines[index] : 1;
            fail(line, QStringLiteral("%1 outside VCALENDAR").arg(kindName(root.get())));
        }
        forEachComponent(root.get(), parsed.beginLines, index, [](icalcomponent* component, int line) {
            if (icalcomponent_isa(component) == ICAL_XLICINVALID_COMPONENT)
                fail(line, QStringLiteral("unknown component"));
            for (icalproperty* error = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); error;
                 error = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
                const QString message = fromC(icalproperty_get_xlicerror(error));
                // An empty value is valid iCalendar (producers write "DESCRIPTION:"); libical
                // reports it and drops the property, which loses nothing.
                if (message.startsWith(QLatin1String("No value for "))) continue;
                fail(line, QStringLiteral("%1: %2").arg(describe(component), message));
            }
        });
    }
}

// ---------------------------------------------------------------------------------------------
// Times

bool isUtcTime(const icaltimetype& t) { return icaltime_is_utc(t); }

// Whether libical can place the time: it parses "19964404" as month 44 without complaint, and
// its conversions index tables by month.
bool isPlaceable(const icaltimetype& t) {
    if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12) return false;
    if (t.day < 1 || t.day > icaltime_days_in_month(t.month, t.year)) return false;
    return t.is_date || (t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60);
}

// The instant of a time with a zone (or UTC), or the local clock reading of a floating time; an
// all-day date is local midnight of that date. Expects a placeable time.
LocalDateTime toLocal(const icaltimetype& t) {
    if (t.is_date) return LocalDateTime::local(t.year, t.month, t.day);
    if (isUtcTime(t) || t.zone) {
        // Years 1 to 9999, whatever libical computes for the far ends.
        constexpr qint64 kFirstSecond = -62135596800;
        constexpr qint64 kLastSecond = 253402300799;
        icaltimezone* zone = isUtcTime(t) ? icaltimezone_get_utc_timezone() : const_cast<icaltimezone*>(t.zone);
        const qint64 seconds =
            std::clamp<qint64>(static_cast<qint64>(icaltime_as_timet_with_zone(t, zone)), kFirstSecond, kLastSecond);
        return LocalDateTime::fromMicrosecondsSinceEpoch(seconds * kMicrosPerSecond);
    }
    return LocalDateTime::local(t.year, t.month, t.day, t.hour, t.minute, t.second);
}

time_t epochSeconds(const LocalDateTime& t) {
    return static_cast<time_t>(t.microsecondsSinceEpoch() / kMicrosPerSecond);
}

icaltimetype utcTime(time_t seconds) {
    return icaltime_from_timet_with_zone(seconds, 0, icaltimezone_get_utc_timezone());
}

// The date of `at` (in its own zone) as an all-day value, or its clock reading as a floating time.
icaltimetype floatingTime(const LocalDateTime& at, bool dateOnly = false) {
    icaltimetype t = dateOnly ? icaltime_null_date() : icaltime_null_time();
    t.year = at.year();
    t.month = at.month();
    t.day = at.day();
    if (dateOnly) return t;
    t.hour = at.hour();
    t.minute = at.minute();
    t.second = at.second();
    return t;
}

// `now` expressed like `like`: in its zone, in UTC, floating, or as a date.
icaltimetype nowLike(const icaltimetype& like, const LocalDateTime& now) {
    if (like.is_date) return floatingTime(now.toLocal(), true);
    const time_t seconds = epochSeconds(now);
    if (isUtcTime(like)) return utcTime(seconds);
    if (like.zone) return icaltime_from_timet_with_zone(seconds, 0, const_cast<icaltimezone*>(like.zone));
    return floatingTime(now.toLocal());
}

// Whether an occurrence counts as upcoming: dates from today on, times from now on.
bool isUpcoming(const icaltimetype& occurrence, const LocalDateTime& now) {
    if (occurrence.is_date) return toLocal(occurrence) >= now.startOfDay();
    return toLocal(occurrence) >= now;
}

// ---------------------------------------------------------------------------------------------
// Rules

int arraySize(const short* values, int capacity) {
    int n = 0;
    while (n < capacity && values[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
    return n;
}

// Monday = 1 ... Sunday = 7, from libical's Sunday = 1 ... Saturday = 7.
int isoWeekday(icalrecurrencetype_weekday day) { return day == ICAL_SUNDAY_WEEKDAY ? 7 : int(day) - 1; }

int isoWeekdayOf(const icaltimetype& t) {
    const int sundayFirst = icaltime_day_of_week(t);  // 1 = Sunday
    return sundayFirst == 1 ? 7 : sundayFirst - 1;
}

const char* const kDayCodes[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};

bool isMondayToFriday(const icalrecurrencetype& rule) {
    const int n = arraySize(rule.by_day, ICAL_BY_DAY_SIZE);
    if (n != 5) return false;
    QSet<int> days;
    for (int i = 0; i < n; ++i) {
        if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return false;
        days.insert(isoWeekday(icalrecurrencetype_day_day_of_week(rule.by_day[i])));
    }
    return days == QSet<int>{1, 2, 3, 4, 5};
}

struct RepeatCode {
    qint64 repeats = 0;
    qint64 origRepeats = 0;
};

// The repeat code that gives the same dates as `rule` from `occurrence` on (the occurrence as
// read in the event's own zone), or 0 when none does. `sameDayLocally` tells whether the
// occurrence falls on the same calendar day in local time; rules tied to weekdays or days of the
// month only carry over when it does.
RepeatCode repeatCodeFor(const icalrecurrencetype& rule, const icaltimetype& occurrence, bool sameDayLocally) {
    const RepeatCode none;
    if (rule.count != 0 || !icaltime_is_null_time(rule.until)) return none;
    if (arraySize(rule.by_second, ICAL_BY_SECOND_SIZE) || arraySize(rule.by_minute, ICAL_BY_MINUTE_SIZE) ||
        arraySize(rule.by_hour, ICAL_BY_HOUR_SIZE) || arraySize(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) ||
        arraySize(rule.by_week_no, ICAL_BY_WEEKNO_SIZE))
        return none;
    const int days = arraySize(rule.by_day, ICAL_BY_DAY_SIZE);
    const int monthDays = arraySize(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const int months = arraySize(rule.by_month, ICAL_BY_MONTH_SIZE);
    const int setPositions = arraySize(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    const int day = occurrence.day;
    const int weekday = isoWeekdayOf(occurrence);
    auto code = [&](RepeatKind kind) { return RepeatCode{repeatCode(kind), day}; };

    switch (rule.freq) {
    case ICAL_DAILY_RECURRENCE:
        if (rule.interval != 1 || monthDays || months || setPositions) return none;
        if (days == 0) return code(RepeatKind::Daily);
        if (isMondayToFriday(rule) && sameDayLocally) return code(RepeatKind::Weekdays);
        return none;
    case ICAL_WEEKLY_RECURRENCE:
        if (monthDays || months || setPositions) return none;
        if (isMondayToFriday(rule)) return rule.interval == 1 && sameDayLocally ? code(RepeatKind::Weekdays) : none;
        if (days > 1) return none;
        if (days == 1 && (icalrecurrencetype_day_position(rule.by_day[0]) != 0 ||
                          isoWeekday(icalrecurrencetype_day_day_of_week(rule.by_day[0])) != weekday))
            return none;
        if (rule.interval == 1) return code(RepeatKind::Weekly);
        if (rule.interval == 2) return code(RepeatKind::EveryOtherWeek);
        return none;
    case ICAL_MONTHLY_RECURRENCE: {
        if (rule.interval != 1 || months || !sameDayLocally) return none;
        if (days == 0 && setPositions == 0 && monthDays == 0) return code(RepeatKind::MonthlyOnDay);
        if (days == 0 && setPositions == 0 && monthDays == 1) {
            if (rule.by_month_day[0] == day) return code(RepeatKind::MonthlyOnDay);
            if (rule.by_month_day[0] == -1) return code(RepeatKind::LastDayOfMonth);
            return none;
        }
        if (days == 0 && setPositions == 1 && rule.by_set_pos[0] == -1 && monthDays >= 2) {
            // 28,29[,30[,31]] with the last one that exists: monthly on day 29, 30 or 31, clamped
            for (int i = 0; i < monthDays; ++i) {
                if (rule.by_month_day[i] != 28 + i) return none;
            }
            const int clampDay = 28 + monthDays - 1;
            if (clampDay < 29 || clampDay > 31) return none;
            // Every code above 28 is this rule; the clamp day serves as the code.
            return RepeatCode{clampDay, clampDay};
        }
        if (days == 1 && monthDays == 0 && setPositions == 0) {
            const int position = icalrecurrencetype_day_position(rule.by_day[0]);
            if (isoWeekday(icalrecurrencetype_day_day_of_week(rule.by_day[0])) != weekday) return none;
            const int nth = weekdayOccurrenceInMonth(day);
            if (position >= 1 && position <= 4 && position == nth) return code(RepeatKind::MonthlyOnNthWeekday);
            // The fifth weekday is always the month's last one of its kind.
            if ((position == 5 || position == -1) && nth == 5) return code(RepeatKind::MonthlyOnNthWeekday);
        }
        return none;
    }
    case ICAL_YEARLY_RECURRENCE:
        if (rule.interval != 1 || days || setPositions || !sameDayLocally) return none;
        if (months > 1 || (months == 1 && rule.by_month[0] != occurrence.month)) return none;
        if (monthDays > 1 || (monthDays == 1 && rule.by_month_day[0] != day)) return none;
        return code(RepeatKind::Yearly);
    default:
        return none;
    }
}

// ---------------------------------------------------------------------------------------------
// Time zones in the file

// At most how many changes a time zone observance's rule makes in a year, or 0 when it is not a
// yearly rule by month and day. libical expands an observance change by change from its start,
// so a rule that repeats more often makes any use of the zone unbounded.
int changesPerYear(const icalrecurrencetype& rule) {
    if (rule.freq != ICAL_YEARLY_RECURRENCE) return 0;
    if (arraySize(rule.by_second, ICAL_BY_SECOND_SIZE) || arraySize(rule.by_minute, ICAL_BY_MINUTE_SIZE) ||
        arraySize(rule.by_hour, ICAL_BY_HOUR_SIZE) || arraySize(rule.by_year_day, ICAL_BY_YEARDAY_SIZE) ||
        arraySize(rule.by_week_no, ICAL_BY_WEEKNO_SIZE) || arraySize(rule.by_set_pos, ICAL_BY_SETPOS_SIZE))
        return 0;
    const int months = arraySize(rule.by_month, ICAL_BY_MONTH_SIZE);
    const int monthDays = arraySize(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    int days = 0;  // a plain weekday is up to five days of a month
    for (int i = 0; i < arraySize(rule.by_day, ICAL_BY_DAY_SIZE); ++i)
        days += icalrecurrencetype_day_position(rule.by_day[i]) == 0 ? 5 : 1;
    if ((days || monthDays) && months == 0) return 0;
    const int perMonth = days && monthDays ? std::min(days, monthDays) : std::max({1, days, monthDays});
    return std::max(1, months) * perMonth;
}

QString zoneName(icalcomponent* zone) {
    icalproperty* tzid = icalcomponent_get_first_property(zone, ICAL_TZID_PROPERTY);
    return tzid ? fromC(icalproperty_get_tzid(tzid)) : QString();
}

// Refuses observances that do not repeat yearly and charges every zone the file defines with the
// changes libical may expand for it: from each observance's start to kZoneYearsAhead past now or
// past the latest event, whichever is later. A TZID defined twice is charged its dearer copy.
void checkZones(const ParsedFile& parsed, const LocalDateTime& now, Work& work) {
    int lastYear = now.year() + kZoneYearsAhead;
    for (const ComponentPtr& root : parsed.roots) {
        for (icalcomponent* event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
            if (icalproperty* start = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY))
                lastYear = std::max(lastYear, icalproperty_get_dtstart(start).year + 5);
        }
    }
    size_t index = 0;
    for (const ComponentPtr& root : parsed.roots) {
        struct Charge {
            qint64 steps = 0;
            int line = 0;
            QString what;
        };
        QHash<QString, Charge> zones;
        icalcomponent* zone = nullptr;
        Charge current;
        auto close = [&] {
            if (!zone) return;
            Charge& charged = zones[zoneName(zone)];
            if (current.steps > charged.steps) charged = current;
            zone = nullptr;
        };
        forEachComponent(root.get(), parsed.beginLines, index, [&](icalcomponent* component, int line) {
            const icalcomponent_kind kind = icalcomponent_isa(component);
            if (kind == ICAL_VTIMEZONE_COMPONENT) {
                close();
                zone = component;
                current = {0, line, QStringLiteral("VTIMEZONE (TZID %1)").arg(zoneName(component))};
                return;
            }
            if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) return;
            icalcomponent* parent = icalcomponent_get_parent(component);
            if (!parent || icalcomponent_isa(parent) != ICAL_VTIMEZONE_COMPONENT) return;
            const QString what = QStringLiteral("%1 of VTIMEZONE (TZID %2)").arg(kindName(component), zoneName(parent));
            icalproperty* startProperty = icalcomponent_get_first_property(component, ICAL_DTSTART_PROPERTY);
            const int startYear = startProperty ? icalproperty_get_dtstart(startProperty).year : now.year();
            const qint64 years = std::max(1, lastYear - startYear + 1);
            for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_RRULE_PROPERTY); p;
                 p = icalcomponent_get_next_property(component, ICAL_RRULE_PROPERTY)) {
                icalrecurrencetype rule = icalproperty_get_rrule(p);
                const int perYear = changesPerYear(rule);
                if (perYear == 0) {
                    char* text = icalrecurrencetype_as_string_r(&rule);
                    const QString ruleText = fromC(text);
                    std::free(text);
                    fail(line, QStringLiteral("%1 repeats with RRULE:%2; time zone changes may only repeat yearly, "
                                              "by month and day")
                                   .arg(what, ruleText));
                }
                current.steps += years * perYear;
            }
            current.steps += icalcomponent_count_properties(component, ICAL_RDATE_PROPERTY) + 1;
        });
        close();
        for (const Charge& charge : std::as_const(zones)) work.spend(charge.steps, charge.line, charge.what);
    }
}

// ---------------------------------------------------------------------------------------------
// Expansion

struct Occurrence {
    icaltimetype time;
    bool upcoming = false;  // false: the series has ended and this is its last occurrence
};

// The excluded instants (microseconds since the epoch), sorted.
using Exclusions = std::vector<qint64>;

bool isExcluded(const icaltimetype& t, const Exclusions& excluded) {
    return !excluded.empty() &&
           std::binary_search(excluded.begin(), excluded.end(), toLocal(t).microsecondsSinceEpoch());
}

// At most how many candidates one period of the rule (its year, month, week, day...) has, for
// BYSETPOS to pick from.
qint64 candidatesPerPeriod(const icalrecurrencetype& rule) {
    const qint64 months = arraySize(rule.by_month, ICAL_BY_MONTH_SIZE);
    const qint64 monthDays = arraySize(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const qint64 yearDays = arraySize(rule.by_year_day, ICAL_BY_YEARDAY_SIZE);
    const qint64 weeks = arraySize(rule.by_week_no, ICAL_BY_WEEKNO_SIZE);
    const qint64 days = arraySize(rule.by_day, ICAL_BY_DAY_SIZE);
    qint64 perPeriod = 1;
    switch (rule.freq) {
    case ICAL_YEARLY_RECURRENCE:
        if (yearDays) perPeriod = yearDays;
        else if (weeks) perPeriod = weeks * 7;
        else if (monthDays) perPeriod = (months ? months : 12) * monthDays;
        else if (days) perPeriod = months ? months * days * 5 : days * 53;
        else perPeriod = std::max<qint64>(1, months);
        break;
    case ICAL_MONTHLY_RECURRENCE:
        perPeriod = monthDays ? monthDays : (days ? days * 5 : 1);
        break;
    case ICAL_WEEKLY_RECURRENCE:
        perPeriod = std::max<qint64>(1, days);
        break;
    default:
        break;
    }
    return perPeriod * std::max(1, arraySize(rule.by_hour, ICAL_BY_HOUR_SIZE)) *
           std::max(1, arraySize(rule.by_minute, ICAL_BY_MINUTE_SIZE)) *
           std::max(1, arraySize(rule.by_second, ICAL_BY_SECOND_SIZE));
}

// Whether the rule can never give an occurrence: its months and days of the month never meet
// (30 February), or every BYSETPOS lies past the candidates of a period. libical would look for
// each occurrence through centuries.
bool neverOccurs(const icalrecurrencetype& rule) {
    const int setPositions = arraySize(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    if (setPositions > 0) {
        const qint64 candidates = candidatesPerPeriod(rule);
        bool reachable = false;
        for (int i = 0; i < setPositions && !reachable; ++i) reachable = std::abs(rule.by_set_pos[i]) <= candidates;
        if (!reachable) return true;
    }
    const int monthDays = arraySize(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    if (monthDays == 0) return false;
    static const int kLongest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int months = arraySize(rule.by_month, ICAL_BY_MONTH_SIZE);
    for (int month = 1; month <= 12; ++month) {
        bool listed = months == 0;
        for (int i = 0; i < months && !listed; ++i) listed = icalrecurrencetype_month_month(rule.by_month[i]) == month;
        if (!listed) continue;
        for (int i = 0; i < monthDays; ++i) {
            if (std::abs(rule.by_month_day[i]) <= kLongest[month - 1]) return false;
        }
    }
    return true;
}

// Drops values that a BY list repeats (BYMONTHDAY=29,29,30,31): with BYSETPOS, libical then
// searches for seconds per occurrence. The order of the rest is kept.
void dropRepeatedValues(short* values, int capacity) {
    const int n = arraySize(values, capacity);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (std::find(values, values + kept, values[i]) == values + kept) values[kept++] = values[i];
    }
    for (int i = kept; i < n; ++i) values[i] = ICAL_RECURRENCE_ARRAY_MAX;
}

void dropRepeatedValues(icalrecurrencetype& rule) {
    dropRepeatedValues(rule.by_second, ICAL_BY_SECOND_SIZE);
    dropRepeatedValues(rule.by_minute, ICAL_BY_MINUTE_SIZE);
    dropRepeatedValues(rule.by_hour, ICAL_BY_HOUR_SIZE);
    dropRepeatedValues(rule.by_day, ICAL_BY_DAY_SIZE);
    dropRepeatedValues(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    dropRepeatedValues(rule.by_year_day, ICAL_BY_YEARDAY_SIZE);
    dropRepeatedValues(rule.by_week_no, ICAL_BY_WEEKNO_SIZE);
    dropRepeatedValues(rule.by_month, ICAL_BY_MONTH_SIZE);
    dropRepeatedValues(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
}

// Where the expansion of one event is charged: the file's budget, the event's line and name.
struct Charge {
    Work& work;
    int line;
    QString what;

    void step() { work.spend(1, line, what); }
};

// The first occurrence at or after now, or the last one when all have passed.
Occurrence nextOccurrence(const icalrecurrencetype& rule, const icaltimetype& start, const Exclusions& excluded,
                          const LocalDateTime& now, Charge& charge) {
    if (isUpcoming(start, now) && !isExcluded(start, excluded)) return {start, true};
    // The occurrences come in the start's own form; comparing them with now in that form spares
    // a local time conversion per step.
    const icaltimetype threshold = nowLike(start, now);
    auto upcoming = [&threshold](const icaltimetype& t) { return icaltime_compare(t, threshold) >= 0; };
    if (rule.count == 0) {
        // Without COUNT libical can jump straight to now.
        IteratorPtr jump(icalrecur_iterator_new(rule, start));
        if (jump && icalrecur_iterator_set_start(jump.get(), nowLike(start, now))) {
            for (int step = 0; step < kMaxRecurrenceSteps; ++step) {
                charge.step();
                const icaltimetype t = icalrecur_iterator_next(jump.get());
                if (icaltime_is_null_time(t)) break;
                if (isExcluded(t, excluded)) continue;
                if (upcoming(t)) return {t, true};
            }
        }
    }
    IteratorPtr walk(icalrecur_iterator_new(rule, start));
    icaltimetype last = start;
    if (!walk) return {start, false};
    for (int step = 0; step < kMaxRecurrenceSteps; ++step) {
        charge.step();
        const icaltimetype t = icalrecur_iterator_next(walk.get());
        if (icaltime_is_null_time(t)) break;
        if (isExcluded(t, excluded)) continue;
        if (upcoming(t)) return {t, true};
        last = t;
    }
    return {last, false};
}

// ---------------------------------------------------------------------------------------------
// Events

QString textOf(icalcomponent* event) {
    const QString summary = fromC(icalcomponent_get_summary(event));
    const QString description = fromC(icalcomponent_get_description(event));
    if (description.isEmpty()) return summary;
    if (summary.isEmpty() || description.section(QLatin1Char('\n'), 0, 0) == summary) return description;
    return summary + QLatin1Char('\n') + description;
}

void readAlarm(icalcomponent* event, Appointment& a) {
    icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
    if (!alarm) return;
    a.hasNotification = true;
    icalproperty* trigger = icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY);
    if (!trigger) return;
    const icaltriggertype value = icalproperty_get_trigger(trigger);
    if (!icaltime_is_null_time(value.time)) return;  // an absolute trigger
    icalparameter* related = icalproperty_get_first_parameter(trigger, ICAL_RELATED_PARAMETER);
    if (related && icalparameter_get_related(related) == ICAL_RELATED_END) return;
    const int seconds = icaldurationtype_as_int(value.duration);
    if (seconds < 0) a.early = (-static_cast<qint64>(seconds)) / 60;
}

// ";RECURRENCE-ID;TZID=Europe/Berlin:20261222T090000", or without the TZID part.
QString recurrenceKey(icalproperty* recurrenceId) {
    QString key = QStringLiteral(";RECURRENCE-ID");
    if (icalparameter* tzid = icalproperty_get_first_parameter(recurrenceId, ICAL_TZID_PARAMETER))
        key += QStringLiteral(";TZID=") + fromC(icalparameter_get_tzid(tzid));
    char* value = icalproperty_get_value_as_string_r(recurrenceId);
    key += QLatin1Char(':') + fromC(value);
    std::free(value);
    return key;
}

QString derivedUid(icalcomponent* event) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (icalproperty_kind kind : {ICAL_DTSTART_PROPERTY, ICAL_SUMMARY_PROPERTY, ICAL_DESCRIPTION_PROPERTY,
                                   ICAL_RRULE_PROPERTY}) {
        for (icalproperty* p = icalcomponent_get_first_property(event, kind); p;
             p = icalcomponent_get_next_property(event, kind)) {
            char* text = icalproperty_as_ical_string_r(p);
            hash.addData(QByteArrayView(text));
            std::free(text);
        }
    }
    return QStringLiteral("dayvane-content-") + QString::fromLatin1(hash.result().toHex());
}

QList<icaltimetype> timesOf(icalcomponent* event, icalproperty_kind kind) {
    QList<icaltimetype> times;
    for (icalproperty* p = icalcomponent_get_first_property(event, kind); p;
         p = icalcomponent_get_next_property(event, kind)) {
        icaltimetype t = icalproperty_get_exdate(p);
        if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
            icalcomponent* calendar = icalcomponent_get_parent(event);
            icaltimezone* zone = calendar ? icalcomponent_get_timezone(calendar, icalparameter_get_tzid(tzid)) : nullptr;
            if (!zone) zone = icaltimezone_get_builtin_timezone(icalparameter_get_tzid(tzid));
            if (zone) t = icaltime_set_timezone(&t, zone);
        }
        times.append(t);
    }
    return times;
}

ICalendarFile::ImportedEvent readEvent(icalcomponent* event, int line, const LocalDateTime& now, Work& work) {
    icalproperty* startProperty = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (!startProperty) fail(line, QStringLiteral("%1 has no DTSTART").arg(describe(event)));
    icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start) || !isPlaceable(start))
        fail(line, QStringLiteral("%1 has no valid DTSTART").arg(describe(event)));

    ICalendarFile::ImportedEvent imported;
    const QString uid = uidOf(event);
    imported.uid = uid.isEmpty() ? derivedUid(event) : uid;

    Exclusions excluded;
    for (const icaltimetype& t : timesOf(event, ICAL_EXDATE_PROPERTY)) {
        if (!isPlaceable(t)) fail(line, QStringLiteral("%1 has an EXDATE that is not a date").arg(describe(event)));
        excluded.push_back(toLocal(t).microsecondsSinceEpoch());
    }
    std::sort(excluded.begin(), excluded.end());
    const int rules = icalcomponent_count_properties(event, ICAL_RRULE_PROPERTY);
    const bool extraDates = icalcomponent_count_properties(event, ICAL_RDATE_PROPERTY) > 0 || !excluded.empty();

    icaltimetype occurrence = start;
    RepeatCode repeat;
    bool simplified = extraDates || rules > 1;
    if (rules > 0) {
        icalrecurrencetype rule = icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY));
        dropRepeatedValues(rule);
        if (!icaltime_is_null_time(rule.until) && !isPlaceable(rule.until))
            fail(line, QStringLiteral("%1 has an RRULE whose UNTIL is not a date").arg(describe(event)));
        if (rule.freq == ICAL_NO_RECURRENCE || neverOccurs(rule)) {
            simplified = true;
        } else {
            Charge charge{work, line, describe(event)};
            const Occurrence next = nextOccurrence(rule, start, excluded, now, charge);
            occurrence = next.time;
            const LocalDateTime local = toLocal(occurrence);
            const bool sameDay = occurrence.is_date ||
                                 (local.year() == occurrence.year && local.month() == occurrence.month &&
                                  local.day() == occurrence.day);
            if (next.upcoming && rules == 1 && !extraDates) repeat = repeatCodeFor(rule, occurrence, sameDay);
            if (repeat.repeats == 0) simplified = true;
        }
    }

    const LocalDateTime at = toLocal(occurrence);
    Appointment& a = imported.appointment;
    a.datum = at.startOfDay();
    a.wann = TimeOfDay{at.hour(), at.minute()};
    a.text = textOf(event);
    a.repeats = repeat.repeats;
    a.origRepeats = repeat.repeats > 28 ? repeat.origRepeats : at.day();
    readAlarm(event, a);
    imported.simplified = simplified;
    return imported;
}

// ---------------------------------------------------------------------------------------------
// Writing

struct ExportRule {
    QString rrule;  // empty: none
    QString note;   // empty: none
};

ExportRule exportRule(const Appointment& a, const LocalDateTime& at) {
    const int day = at.day();
    const QString weekday = QLatin1String(kDayCodes[at.weekday() - 1]);
    switch (repeatRule(a.repeats).kind) {
    case RepeatKind::None:
        return {};
    case RepeatKind::Daily:
        return {QStringLiteral("FREQ=DAILY"), {}};
    case RepeatKind::Weekdays:
        return {QStringLiteral("FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"), {}};
    case RepeatKind::Weekly:
        return {QStringLiteral("FREQ=WEEKLY"), {}};
    case RepeatKind::EveryOtherWeek:
        return {QStringLiteral("FREQ=WEEKLY;INTERVAL=2"), {}};
    case RepeatKind::MonthlyOnDay:
        if (day <= 28) return {QStringLiteral("FREQ=MONTHLY"), {}};
        return {QStringLiteral("FREQ=MONTHLY"),
                QStringLiteral("Dayvane repeats this on day %1 of every month and moves it into the next month "
                               "when a month has no day %1; this rule skips those months.")
                    .arg(day)};
    case RepeatKind::MonthlyOnNthWeekday: {
        const int nth = weekdayOccurrenceInMonth(day);
        if (nth <= 4) return {QStringLiteral("FREQ=MONTHLY;BYDAY=%1%2").arg(nth).arg(weekday), {}};
        return {QStringLiteral("FREQ=MONTHLY;BYDAY=-1%1").arg(weekday),
                QStringLiteral("Dayvane repeats this on the fifth %1 of every month, or on the month's last day "
                               "when there is no fifth one; this rule takes the last %1.")
                    .arg(weekday)};
    }
    case RepeatKind::Yearly:
        if (at.month() == 2 && day == 29)
            return {QStringLiteral("FREQ=YEARLY"),
                    QStringLiteral("Dayvane moves this to 1 March in years without 29 February; this rule skips "
                                   "those years.")};
        return {QStringLiteral("FREQ=YEARLY"), {}};
    case RepeatKind::LastDayOfMonth:
        if (!isLastDayOfMonth(at))
            return {QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1"),
                    QStringLiteral("The first date is not the last day of its month; Dayvane moves it to the last "
                                   "day of each following month.")};
        return {QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=-1"), {}};
    case RepeatKind::MonthlyOnStoredDay: {
        const qint64 orig = a.origRepeats;
        if (orig >= 29) {
            const int clamp = orig >= 31 ? 31 : int(orig);
            QStringList list;
            for (int d = 28; d <= clamp; ++d) list << QString::number(d);
            return {QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=%1;BYSETPOS=-1").arg(list.join(QLatin1Char(','))), {}};
        }
        if (orig >= 1) return {QStringLiteral("FREQ=MONTHLY;BYMONTHDAY=%1").arg(orig), {}};
        return {{}, QStringLiteral("Repeat code %1 with day %2 has no rule; written without one.")
                        .arg(a.repeats)
                        .arg(orig)};
    }
    case RepeatKind::NoRule:
        break;
    }
    return {{}, QStringLiteral("Repeat code %1 has no rule; written without one.").arg(a.repeats)};
}

void addText(icalcomponent* event, const QString& text) {
    const QString summary = text.section(QLatin1Char('\n'), 0, 0);
    icalcomponent_add_property(event, icalproperty_new_summary(summary.toUtf8().constData()));
    if (summary != text)
        icalcomponent_add_property(event, icalproperty_new_description(text.toUtf8().constData()));
}

void addAlarm(icalcomponent* event, const Appointment& a, const QString& summary) {
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(-static_cast<int>(qBound<qint64>(0, a.early, 60LL * 24 * 365)) * 60);
    icalcomponent* alarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(alarm, icalproperty_new_action(ICAL_ACTION_DISPLAY));
    icalcomponent_add_property(alarm, icalproperty_new_trigger(trigger));
    icalcomponent_add_property(alarm, icalproperty_new_description(summary.toUtf8().constData()));
    icalcomponent_add_component(event, alarm);
}

void addNote(icalcomponent* component, const QString& note) {
    icalproperty* property = icalproperty_new_x(note.toUtf8().constData());
    icalproperty_set_x_name(property, kNoteProperty);
    icalcomponent_add_property(component, property);
}

}  // namespace

QByteArray ICalendarFile::write(const QList<ExportItem>& items, const QString& zoneId, const LocalDateTime& stamp) {
    const std::lock_guard<std::mutex> lock(libicalMutex());
    ComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(kProductId));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));

    const QByteArray zoneName = zoneId.toUtf8();
    icaltimezone* zone = zoneName.isEmpty() ? nullptr : icaltimezone_get_builtin_timezone(zoneName.constData());
    const bool utc = zone == icaltimezone_get_utc_timezone() || zoneId == QLatin1String("UTC");
    if (utc) zone = icaltimezone_get_utc_timezone();
    if (zone && !utc) {
        LocalDateTime earliest = stamp;
        for (const ExportItem& item : items) earliest = std::min(earliest, item.appointment.appointmentTime());
        icalcomponent* vtimezone = icalcomponent_new_clone(icaltimezone_get_component(zone));
        // Our TZID is the plain zone name; libical's built-in one carries a prefix of its own.
        icalproperty* tzid = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY);
        if (tzid) icalproperty_set_tzid(tzid, zoneName.constData());
        // Only the transitions from the first exported date on are needed.
        const icaltimetype from = utcTime(epochSeconds(earliest) - 366 * 86400);
        icaltimezone_truncate_vtimezone(vtimezone, from, icaltime_null_time(), 1);
        icalcomponent_add_component(calendar.get(), vtimezone);
    } else if (!zone) {
        addNote(calendar.get(), QStringLiteral("The desktop's time zone \"%1\" is unknown; times are local (floating).")
                                    .arg(zoneId));
    }

    const icaltimetype stampTime = utcTime(epochSeconds(stamp));

    for (const ExportItem& item : items) {
        const Appointment& a = item.appointment;
        const LocalDateTime at = a.appointmentTime();
        icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(event, icalproperty_new_uid(item.uid.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(stampTime));
        icalproperty* start;
        if (utc) {
            start = icalproperty_new_dtstart(utcTime(epochSeconds(at)));
        } else {
            start = icalproperty_new_dtstart(floatingTime(at));
            if (zone) icalproperty_add_parameter(start, icalparameter_new_tzid(zoneName.constData()));
        }
        icalcomponent_add_property(event, start);
        addText(event, a.text);
        const ExportRule rule = exportRule(a, at);
        if (!rule.rrule.isEmpty()) {
            const icalrecurrencetype recurrence = icalrecurrencetype_from_string(rule.rrule.toLatin1().constData());
            icalcomponent_add_property(event, icalproperty_new_rrule(recurrence));
        }
        if (!rule.note.isEmpty()) addNote(event, rule.note);
        if (a.hasNotification) addAlarm(event, a, a.text.section(QLatin1Char('\n'), 0, 0));
        icalcomponent_add_component(calendar.get(), event);
    }

    char* text = icalcomponent_as_ical_string_r(calendar.get());
    QByteArray out(text);
    std::free(text);
    return out;
}

QList<ICalendarFile::ImportedEvent> ICalendarFile::read(const QByteArray& data, const LocalDateTime& now,
                                                        ReadControl* control) {
    const std::lock_guard<std::mutex> lock(libicalMutex());
    Work work(control);
    const ParsedFile parsed = parseFile(data, work);
    checkErrors(parsed);
    checkZones(parsed, now, work);

    // Series that the file holds, so that their changed instances can be left out.
    QSet<QString> seriesUids;
    for (const ComponentPtr& root : parsed.roots) {
        for (icalcomponent* event = icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT); event;
             event = icalcomponent_get_next_component(root.get(), ICAL_VEVENT_COMPONENT)) {
            if (!icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
                seriesUids.insert(uidOf(event));
        }
    }

    QList<ImportedEvent> events;
    QSet<QString> seriesWithChanges;
    size_t index = 0;
    for (const ComponentPtr& root : parsed.roots) {
        forEachComponent(root.get(), parsed.beginLines, index, [&](icalcomponent* component, int line) {
            if (icalcomponent_isa(component) != ICAL_VEVENT_COMPONENT) return;
            if (icalcomponent_isa(icalcomponent_get_parent(component)) != ICAL_VCALENDAR_COMPONENT) return;
            work.advance();
            const QString uid = uidOf(component);
            icalproperty* recurrenceId = icalcomponent_get_first_property(component, ICAL_RECURRENCEID_PROPERTY);
            if (recurrenceId && !uid.isEmpty() && seriesUids.contains(uid)) {
                seriesWithChanges.insert(uid);
                return;
            }
            events.append(readEvent(component, line, now, work));
            // Without its series, a changed instance is an event of its own: instances of one
            // series share their UID and differ by RECURRENCE-ID.
            if (recurrenceId) events.back().uid += recurrenceKey(recurrenceId);
        });
    }
    for (ImportedEvent& event : events) {
        if (seriesWithChanges.contains(event.uid)) event.simplified = true;
    }
    if (control) control->permille = 1000;
    return events;
}

void ICalendarFile::useZoneDirectory(const QString& folder) {
    set_zone_directory(QFile::encodeName(folder).constData());
}

QString ICalendarFile::systemZoneId() {
    const QByteArray id = QTimeZone::systemTimeZoneId();
    return id.isEmpty() ? QStringLiteral("UTC") : QString::fromUtf8(id);
}

}  // namespace dayvane
