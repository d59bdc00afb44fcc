/*
 * Patches a server's calendar object so that only the lines the edit concerns change. The text is
 * split into content lines that keep their exact physical bytes, and into a tree of components.
 * The edited appointment is rendered through ICalendarFile::write. The replacements and insertions
 * are collected in a Splice, which rebuilds the text in one pass, so every untouched line comes
 * back byte for byte. patchEvent builds the result once and reads it back through
 * ICalendarFile::read. Where the description or the repeat code reads differently from `after`, it
 * builds again with export's version of those properties.
 */
#include "event_patch.h"

#include <QDate>

#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace dayvane::event_patch {

namespace {

// Every parse error goes through here, so its message starts with "line N: ", N being the physical
// line number.
[[noreturn]] void fail(int line, const QString& message) {
    throw ICalendarError(QStringLiteral("line %1: %2").arg(line).arg(message).toStdString());
}

// One content line: its physical lines as they stand (line ends, fold breaks and any blank lines
// after it included) and the unfolded text that names it.
struct ContentLine {
    // Raw bytes with their line end, continuation lines and trailing blank lines, so that
    // Document::text can reproduce the input exactly.
    QByteArray bytes;
    // Continuations are joined with their one leading space or tab dropped, so a folded property
    // reads as a single line.
    QByteArray unfolded;
    QByteArray name;  // upper case; empty for blank lines before the first content line
    int line = 0;     // 1-based number of its first physical line
};

// Where the name ends: at the first ':' or ';'.
qsizetype nameEnd(const QByteArray& unfolded) {
    // For "DTSTART;TZID=X:2024" this gives 7, so the name is DTSTART and the parameters start at
    // the ';'.
    qsizetype end = 0;
    while (end < unfolded.size() && unfolded[end] != ':' && unfolded[end] != ';') ++end;
    return end;
}

QByteArray nameOf(const QByteArray& unfolded) { return unfolded.left(nameEnd(unfolded)).trimmed().toUpper(); }

// What follows the first colon outside a quoted parameter value.
QByteArray valueOf(const QByteArray& unfolded) {
    // Quotes toggle, so a colon inside a quoted parameter is skipped: in
    // ATTENDEE;CN="a:b":mailto:x the value is "mailto:x". With no colon outside quotes the value
    // is empty.
    bool quoted = false;
    for (qsizetype i = 0; i < unfolded.size(); ++i) {
        if (unfolded[i] == '"') quoted = !quoted;
        else if (unfolded[i] == ':' && !quoted) return unfolded.mid(i + 1);
    }
    return {};
}

// A physical line ends at "\r\n", "\n" or a lone "\r". A blank line or a line starting with a
// space or tab joins the preceding content line. Only blank lines before the first content line
// get entries of their own, with an empty name.
std::vector<ContentLine> splitLines(const QByteArray& data) {
    std::vector<ContentLine> lines;
    qsizetype pos = 0;
    int number = 0;
    while (pos < data.size()) {
        ++number;
        qsizetype end = pos;
        while (end < data.size() && data[end] != '\n' && data[end] != '\r') ++end;
        qsizetype next = end;
        // A "\r\n" pair advances two bytes and a lone "\r" or "\n" one, so mixed line ends still
        // give one physical line each.
        if (next < data.size()) next += data[next] == '\r' && next + 1 < data.size() && data[next + 1] == '\n' ? 2 : 1;
        const QByteArray bytes = data.mid(pos, next - pos);
        QByteArray text = data.mid(pos, end - pos);
        // The byte order mark is stripped only from the text that gets parsed. `bytes` keeps it,
        // so the output still starts with it.
        if (pos == 0 && text.startsWith("\xEF\xBB\xBF")) text = text.mid(3);
        pos = next;
        const bool blank = text.trimmed().isEmpty();
        // Indexing text[0] is sound here because a non-blank text is never empty.
        const bool continuation = !blank && (text[0] == ' ' || text[0] == '\t');
        if ((blank || continuation) && !lines.empty()) {
            lines.back().bytes += bytes;
            if (continuation) lines.back().unfolded += text.mid(1);
            continue;
        }
        lines.push_back({bytes, text, blank ? QByteArray() : nameOf(text), number});
    }
    return lines;
}

struct Component {
    QByteArray kind;  // upper case
    size_t begin = 0;  // index of its BEGIN line
    size_t end = 0;    // index of its END line
    int parent = -1;   // index into the component list
};

// The components in the order their BEGIN lines appear.
std::vector<Component> componentsOf(const std::vector<ContentLine>& lines) {
    std::vector<Component> components;
    std::vector<int> open;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The kind is taken for every line but used only for BEGIN and END lines, where the value
        // is the component name.
        const QByteArray kind = valueOf(lines[i].unfolded).trimmed().toUpper();
        if (lines[i].name == "BEGIN") {
            // `end` starts equal to `begin` and is set when the matching END arrives. The parent
            // is the innermost component still open.
            components.push_back({kind, i, i, open.empty() ? -1 : open.back()});
            open.push_back(int(components.size()) - 1);
        } else if (lines[i].name == "END") {
            if (open.empty()) fail(lines[i].line, QStringLiteral("END:%1 without BEGIN").arg(QString::fromUtf8(kind)));
            Component& closed = components[size_t(open.back())];
            // END must name the innermost open component. For a mismatch, the message quotes the
            // line number of the BEGIN it would have closed.
            if (closed.kind != kind)
                fail(lines[i].line, QStringLiteral("END:%1 closes BEGIN:%2 of line %3")
                                        .arg(QString::fromUtf8(kind), QString::fromUtf8(closed.kind))
                                        .arg(lines[closed.begin].line));
            closed.end = i;
            open.pop_back();
        }
    }
    // When several components are left open, only the innermost one is reported.
    if (!open.empty()) {
        const Component& unclosed = components[size_t(open.back())];
        fail(lines[unclosed.begin].line, QStringLiteral("%1 is not closed: END:%1 is missing")
                                             .arg(QString::fromUtf8(unclosed.kind)));
    }
    return components;
}

// A component's own properties (not those of the components inside it), by line index.
std::vector<size_t> propertiesOf(const std::vector<ContentLine>& lines, const Component& component) {
    std::vector<size_t> properties;
    int depth = 0;
    // Depth counting skips the lines of nested components. Blank entries have an empty name and
    // are never counted as properties.
    for (size_t i = component.begin + 1; i < component.end; ++i) {
        if (lines[i].name == "BEGIN") ++depth;
        else if (lines[i].name == "END") --depth;
        else if (depth == 0 && !lines[i].name.isEmpty()) properties.push_back(i);
    }
    return properties;
}

// Direct children of `parent` only. An empty `kind` matches children of any kind.
std::vector<size_t> childrenOf(const std::vector<Component>& components, size_t parent, const QByteArray& kind) {
    std::vector<size_t> children;
    for (size_t i = 0; i < components.size(); ++i) {
        if (components[i].parent == int(parent) && (kind.isEmpty() || components[i].kind == kind))
            children.push_back(i);
    }
    return children;
}

// A calendar text split into content lines and components.
struct Document {
    std::vector<ContentLine> lines;
    std::vector<Component> components;

    // `lines` is declared before `components`, so it is already filled when componentsOf reads it.
    explicit Document(const QByteArray& data) : lines(splitLines(data)), components(componentsOf(lines)) {}

    // The first of the component's own properties called `name`.
    std::optional<size_t> property(size_t component, const char* name) const {
        for (size_t i : propertiesOf(lines, components[component])) {
            if (lines[i].name == name) return i;
        }
        return std::nullopt;
    }

    // The physical text of lines [from, to].
    QByteArray text(size_t from, size_t to) const {
        QByteArray out;
        // Both ends are inclusive, so a component's text runs from its BEGIN line through its END
        // line.
        for (size_t i = from; i <= to; ++i) out += lines[i].bytes;
        return out;
    }

    QByteArray componentText(size_t component) const {
        return text(components[component].begin, components[component].end);
    }

    // The TZID of a VTIMEZONE.
    QByteArray zoneId(size_t component) const {
        const std::optional<size_t> tzid = property(component, "TZID");
        return tzid ? valueOf(lines[*tzid].unfolded).trimmed() : QByteArray();
    }
};

// The master VEVENT: the one directly in a VCALENDAR without RECURRENCE-ID.
size_t masterOf(const Document& doc) {
    // Only a VEVENT whose parent is a VCALENDAR counts. A VEVENT outside any component has parent
    // -1 and is skipped.
    std::optional<size_t> master;
    for (size_t i = 0; i < doc.components.size(); ++i) {
        const Component& c = doc.components[i];
        if (c.kind != "VEVENT" || c.parent < 0 || doc.components[size_t(c.parent)].kind != "VCALENDAR") continue;
        if (doc.property(i, "RECURRENCE-ID")) continue;
        if (master)
            fail(doc.lines[c.begin].line, QStringLiteral("a second VEVENT without RECURRENCE-ID (the first begins at "
                                                         "line %1); the object must hold one event")
                                              .arg(doc.lines[doc.components[*master].begin].line));
        master = i;
    }
    if (!master) fail(1, QStringLiteral("the object holds no VEVENT without RECURRENCE-ID, so no event to change"));
    return *master;
}

// ICalendarFile::write's rendering of one appointment, its lines in the object's line ends.
class Rendering {
public:
    // The rendering is parsed with the same Document parser. The loop keeps the last VEVENT and
    // the last VTIMEZONE it finds; `_event` stays 0 when there is none.
    Rendering(const Appointment& a, const QString& uid, const QString& zoneId, const LocalDateTime& stamp,
              const QByteArray& lineEnd)
        : _doc(ICalendarFile::write({{a, uid}}, zoneId, stamp)), _lineEnd(lineEnd) {
        for (size_t i = 0; i < _doc.components.size(); ++i) {
            if (_doc.components[i].kind == "VEVENT") _event = i;
            if (_doc.components[i].kind == "VTIMEZONE") _zone = i;
        }
    }

    // The event's properties called `name`, empty when it has none.
    QByteArray property(const char* name) const {
        // Every property of that name is concatenated with its line ends, so several lines of one
        // name come back together.
        QByteArray out;
        for (size_t i : propertiesOf(_doc.lines, _doc.components[_event])) {
            if (_doc.lines[i].name == name) out += _doc.lines[i].bytes;
        }
        return converted(out);
    }

    // Unlike property(), this returns only the first property's value, without its name,
    // parameters or line end.
    QByteArray value(const char* name) const {
        const std::optional<size_t> i = _doc.property(_event, name);
        return i ? valueOf(_doc.lines[*i].unfolded) : QByteArray();
    }

    QByteArray alarm() const {
        const std::vector<size_t> alarms = childrenOf(_doc.components, _event, "VALARM");
        return alarms.empty() ? QByteArray() : converted(_doc.componentText(alarms.front()));
    }

    bool hasZone() const { return _zone.has_value(); }
    QByteArray zoneId() const { return _zone ? _doc.zoneId(*_zone) : QByteArray(); }
    QByteArray zone() const { return _zone ? converted(_doc.componentText(*_zone)) : QByteArray(); }

private:
    // The rendered text uses "\r\n". For an object written with "\n", each "\r\n" becomes "\n", so
    // inserted lines match their neighbours.
    QByteArray converted(QByteArray text) const { return _lineEnd == "\r\n" ? text : text.replace("\r\n", _lineEnd); }

    Document _doc;
    QByteArray _lineEnd;
    size_t _event = 0;
    std::optional<size_t> _zone;
};

// The first '\n' decides the style: "\r\n" if a '\r' comes right before it, "\n" otherwise. A text
// with only '\r' gives "\r", and a text with no line end at all gives "\r\n".
QByteArray lineEndOf(const QByteArray& data) {
    const qsizetype at = data.indexOf('\n');
    if (at > 0 && data[at - 1] == '\r') return "\r\n";
    if (at >= 0) return "\n";
    return data.contains('\r') ? "\r" : "\r\n";
}

// A set of changes to a document's lines, applied in one pass.
class Splice {
public:
    // Only a reference to the document is held, so the document must outlive the splice.
    explicit Splice(const Document& doc) : _doc(doc) {}

    // Keyed by line index, so a later replace or remove of the same line overwrites an earlier
    // one. Replacing with empty bytes is the same as removing.
    void replace(size_t line, const QByteArray& bytes) { _replaced[line] = bytes; }
    void remove(size_t line) { _replaced[line] = QByteArray(); }
    // Insertions before the same line accumulate in call order.
    void insertBefore(size_t line, const QByteArray& bytes) { _inserted[line] += bytes; }

    QByteArray result() const {
        QByteArray out;
        for (size_t i = 0; i < _doc.lines.size(); ++i) {
            // Inserted bytes come before the line's own or replacement bytes.
            if (auto inserted = _inserted.find(i); inserted != _inserted.end()) out += inserted->second;
            const auto replaced = _replaced.find(i);
            out += replaced == _replaced.end() ? _doc.lines[i].bytes : replaced->second;
        }
        return out;
    }

private:
    const Document& _doc;
    std::map<size_t, QByteArray> _replaced;
    std::map<size_t, QByteArray> _inserted;
};

QString firstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

// The alarm is nullopt when notifications are off, otherwise the lead time `early`. Comparing
// these catches switching the reminder on or off as well as changing its lead.
std::optional<qint64> alarmOf(const Appointment& a) {
    return a.hasNotification ? std::optional<qint64>(a.early) : std::nullopt;
}

// A value of exactly eight digits, such as "20240305", is a date. "20240305T090000" is not.
bool isDate(const QByteArray& unfolded) {
    const QByteArray value = valueOf(unfolded).trimmed();
    return value.size() == 8 && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The master read the way import reads it: the first event that is not a changed instance.
Appointment readMaster(const QByteArray& data, const LocalDateTime& now) {
    // A changed instance is recognised by ";RECURRENCE-ID" in the uid that import gives it.
    for (const ICalendarFile::ImportedEvent& event : ICalendarFile::read(data, now)) {
        if (!event.uid.contains(QLatin1String(";RECURRENCE-ID"))) return event.appointment;
    }
    throw ICalendarError("line 1: the patched object holds no event");
}

// The local times of the master's DTSTART and DTEND lines, read by import with the object's own
// time zones (to the minute; a date is its local midnight).
struct Span {
    std::optional<LocalDateTime> start;
    std::optional<LocalDateTime> end;
};

// Builds a small calendar from the object's VTIMEZONEs plus one event for DTSTART and one whose
// DTSTART is the DTEND line renamed. Import then resolves both with the object's own zones. For
// example, "DTEND;TZID=Z:20240305T100000" becomes "DTSTART;TZID=Z:20240305T100000".
Span spanOf(const Document& doc, std::optional<size_t> start, std::optional<size_t> end, const LocalDateTime& now) {
    if (!start) return {};
    QByteArray probe = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quenmoor//Dayvane//EN\r\n";
    for (size_t i = 0; i < doc.components.size(); ++i) {
        if (doc.components[i].kind == "VTIMEZONE") {
            probe += doc.componentText(i);
            // A VTIMEZONE at the very end of an object may lack a line end. Adding one keeps the
            // next BEGIN on a line of its own.
            if (!probe.endsWith('\n') && !probe.endsWith('\r')) probe += "\r\n";
        }
    }
    auto event = [](const char* uid, const QByteArray& startLine) {
        return QByteArray("BEGIN:VEVENT\r\nUID:") + uid + "\r\nDTSTAMP:20000101T000000Z\r\n" + startLine +
               "\r\nEND:VEVENT\r\n";
    };
    probe += event("start", doc.lines[*start].unfolded);
    if (end) {
        const QByteArray& line = doc.lines[*end].unfolded;
        probe += event("end", "DTSTART" + line.mid(nameEnd(line)));
    }
    probe += "END:VCALENDAR\r\n";
    Span span;
    // The probe uids "start" and "end" tell which field each imported event fills.
    for (const ICalendarFile::ImportedEvent& e : ICalendarFile::read(probe, now)) {
        (e.uid == QLatin1String("start") ? span.start : span.end) = e.appointment.appointmentTime();
    }
    return span;
}

// What the splice does beyond the changes that follow from before and after alone.
struct Choices {
    bool exportDescription = false;
    bool exportRule = false;
};

}  // namespace

// Returns `object` untouched when nothing Dayvane carries has changed. Otherwise it splices in the
// changes, and it throws ICalendarError when the result does not read back.
QByteArray patchEvent(const QByteArray& object, const Appointment& before, const Appointment& after,
                      const QString& zoneId, const LocalDateTime& stamp) {
    const Document doc(object);
    const size_t master = masterOf(doc);
    const Component& event = doc.components[master];

    const LocalDateTime at = after.appointmentTime();
    const bool textChanged = before.text != after.text;
    const bool summaryChanged = firstLine(before.text) != firstLine(after.text);
    const bool timeChanged = !before.appointmentTime().isSameInstant(at);
    // origRepeats is compared only when after.repeats is above 28.
    const bool codeChanged = before.repeats != after.repeats ||
                             (after.repeats > 28 && before.origRepeats != after.origRepeats);
    const bool alarmChanged = alarmOf(before) != alarmOf(after);
    if (!textChanged && !timeChanged && !codeChanged && !alarmChanged) return object;

    const QByteArray lineEnd = lineEndOf(object);
    const std::optional<size_t> uidLine = doc.property(master, "UID");
    // The rendering reuses the server's UID, or an empty one when the master has no UID line.
    const QString uid = uidLine ? QString::fromUtf8(valueOf(doc.lines[*uidLine].unfolded).trimmed()) : QString();
    const Rendering fresh(after, uid, zoneId, stamp, lineEnd);

    // The start moves when the time changed, and for a new rule when the series starts elsewhere.
    const std::optional<size_t> startLine = doc.property(master, "DTSTART");
    const std::optional<size_t> endLine = doc.property(master, "DTEND");
    bool moveStart = false;
    QByteArray newEnd;
    if (timeChanged || codeChanged) {
        const Span span = spanOf(doc, startLine, endLine, stamp);
        // The start stays when it already falls on the appointment's instant, so a code change
        // alone leaves DTSTART as it is.
        moveStart = !span.start || !span.start->isSameInstant(at);
        if (moveStart && span.start && span.end) {
            LocalDateTime end;
            // For two dates the duration is kept in whole days. DTSTART 20240305 and DTEND
            // 20240307 give days = 2, so a move to 10 March 09:00 ends on 12 March 09:00. A timed
            // event keeps its elapsed time instead: 09:00 to 10:30 adds 90 minutes to the new
            // start.
            if (isDate(doc.lines[*startLine].unfolded) && isDate(doc.lines[*endLine].unfolded)) {
                const qint64 days = QDate(span.start->year(), span.start->month(), span.start->day())
                                        .daysTo(QDate(span.end->year(), span.end->month(), span.end->day()));
                end = LocalDateTime::local(at.year(), at.month(), at.day() + int(days), at.hour(), at.minute());
            } else {
                end = at.addMicroseconds(span.start->microsecondsTo(*span.end));
            }
            // This appointment exists only so that the end time is rendered exactly as export
            // writes a DTSTART. The name is then swapped: "DTSTART;TZID=…" becomes "DTEND;TZID=…".
            Appointment ending;
            ending.datum = end.startOfDay();
            ending.wann = TimeOfDay{end.hour(), end.minute()};
            const QByteArray start = Rendering(ending, uid, zoneId, stamp, lineEnd).property("DTSTART");
            newEnd = "DTEND" + start.mid(qsizetype(qstrlen("DTSTART")));
        }
    }

    const std::vector<size_t> properties = propertiesOf(doc.lines, event);
    const std::vector<size_t> alarms = childrenOf(doc.components, master, "VALARM");
    const std::vector<size_t> children = childrenOf(doc.components, master, {});
    // New properties go after the master's own properties, before its components.
    const size_t newProperties = children.empty() ? event.end : doc.components[children.front()].begin;

    auto build = [&](const Choices& choices) {
        Splice splice(doc);
        // The first property of that name becomes `bytes` (which may be empty), the others go;
        // without one, `bytes` is added.
        auto put = [&](const char* name, const QByteArray& bytes) {
            bool placed = false;
            for (size_t i : properties) {
                if (doc.lines[i].name != name) continue;
                if (placed) splice.remove(i);
                else splice.replace(i, bytes);
                placed = true;
            }
            if (!placed) splice.insertBefore(newProperties, bytes);
        };
        if (summaryChanged) put("SUMMARY", fresh.property("SUMMARY"));
        if (choices.exportDescription) put("DESCRIPTION", fresh.property("DESCRIPTION"));
        if (moveStart) {
            put("DTSTART", fresh.property("DTSTART"));
            if (!newEnd.isEmpty()) put("DTEND", newEnd);
            if (fresh.hasZone()) {
                bool known = false;
                std::optional<size_t> lastZone;
                // Only VTIMEZONEs in the master's own calendar are considered. The zone is added
                // only when none of them has the rendered TZID. The childrenOf(...).front() lookup
                // cannot be empty, since the master itself is a child of that calendar.
                for (size_t i = 0; i < doc.components.size(); ++i) {
                    if (doc.components[i].kind != "VTIMEZONE" || doc.components[i].parent != event.parent) continue;
                    known = known || doc.zoneId(i) == fresh.zoneId();
                    lastZone = i;
                }
                // After the calendar's last VTIMEZONE, or before its first component.
                const size_t place = lastZone ? doc.components[*lastZone].end + 1
                                              : doc.components[childrenOf(doc.components, size_t(event.parent), {})
                                                                   .front()].begin;
                if (!known) splice.insertBefore(place, fresh.zone());
            }
        }
        if (choices.exportRule) {
            // The old X-DAYVANE-NOTE lines go. The note is then written back together with RRULE
            // at RRULE's place, or both are dropped when the new code has no rule.
            for (size_t i : properties) {
                if (doc.lines[i].name == "X-DAYVANE-NOTE") splice.remove(i);
            }
            put("RRULE", fresh.property("RRULE") + fresh.property("X-DAYVANE-NOTE"));
        }
        if (alarmChanged) {
            // Every master VALARM is removed line by line. Replacing the first alarm's BEGIN line
            // afterwards overrides its removal, so export's alarm takes the old place; without old
            // alarms it goes just before END:VEVENT. When the reminder is off, fresh.alarm() is
            // empty and the alarms just disappear.
            for (size_t alarm : alarms) {
                for (size_t i = doc.components[alarm].begin; i <= doc.components[alarm].end; ++i) splice.remove(i);
            }
            if (alarms.empty()) splice.insertBefore(event.end, fresh.alarm());
            else splice.replace(doc.components[alarms.front()].begin, fresh.alarm());
        }
        put("DTSTAMP", fresh.property("DTSTAMP"));
        if (const std::optional<size_t> sequence = doc.property(master, "SEQUENCE")) {
            const QByteArray& line = doc.lines[*sequence].unfolded;
            const QByteArray value = valueOf(line);
            bool number = false;
            const qint64 count = value.trimmed().toLongLong(&number);
            // The parameters are kept and a folded original becomes one line: "SEQUENCE:3" becomes
            // "SEQUENCE:4". A value that is not a number is left as it was.
            if (number) splice.replace(*sequence, line.left(line.size() - value.size()) + QByteArray::number(count + 1) + lineEnd);
        }
        if (const std::optional<size_t> modified = doc.property(master, "LAST-MODIFIED"))
            splice.replace(*modified, "LAST-MODIFIED:" + fresh.value("DTSTAMP") + lineEnd);
        return splice.result();
    };

    // The first pass keeps the server's DESCRIPTION and exports the rule only when the repeat code
    // changed.
    Choices choices{.exportDescription = false, .exportRule = codeChanged};
    QByteArray patched = build(choices);
    // Where the server's description or rule would read differently from what the user sees,
    // export's takes its place.
    const Appointment read = readMaster(patched, at);
    choices.exportDescription = textChanged && read.text != after.text;
    choices.exportRule = codeChanged || (moveStart && read.repeats != after.repeats);
    // A second build is needed only when the read-back disagrees with `after`. The second read
    // just makes sure the new result still reads, and throws otherwise.
    if (choices.exportDescription || choices.exportRule != codeChanged) {
        patched = build(choices);
        readMaster(patched, at);
    }
    return patched;
}

}  // namespace dayvane::event_patch
