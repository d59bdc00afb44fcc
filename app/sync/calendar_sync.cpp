/*
 * Keeps the local appointments table and a CalDAV calendar collection in step in both directions.
 * run saves the account when it changed, calls Session::pull once and then Session::push for up to
 * three rounds. pull learns what changed either from a sync-collection REPORT or, when the server
 * has none, from the ctag plus a Depth 1 ETag listing; it then drops members that are gone,
 * fetches changed ones in multiget batches and stores the sync token last. push compares a
 * snapshot of appointments with the items table to build deletes, edits and creates, and sends
 * them with If-Match or If-None-Match headers; a 412 answer pulls the server copy in and asks for
 * another round. All database work runs as AppDatabase::withConnection jobs that the coroutines
 * await as futures, and discover finds the event calendars reachable from an address.
 */
#include "calendar_sync.h"

#include "caldav_client.h"
#include "clock.h"
#include "event_patch.h"
#include "icalendar_file.h"
#include "log_sink.h"
#include "sql_statements.h"
#include "storage_failure.h"
#include "sync_account.h"
#include "sync_tables.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QUuid>
#include <qcoro/qcorofuture.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace dayvane {

namespace {

constexpr int kMultigetBatch = 250;   // hrefs per calendar-multiget
constexpr int kParallelWrites = 4;    // PUTs and DELETEs in flight at once
constexpr int kParallelFetches = 3;   // multigets in flight at once
// Name of the local appointments table. The subquery in startUnlink spells this name out
// literally, so the two must stay the same.
constexpr const char* kAppointments = "appointments";
// Statuses a request may answer with instead of 207 that the caller handles itself.
const QList<int> kNoSyncCollection{400, 403, 404, 409, 412, 415, 501};
// Statuses that discover's PROPFINDs accept without failing, so the caller can check for 207 and
// move on to the next discovery step.
const QList<int> kNotHere{403, 404, 405};

// Each log line from this code is prefixed with [SYNC] before it is handed to writeLine.
void line(const QString& text) { writeLine((QStringLiteral("[SYNC] ") + text).toStdString()); }

// ---------------------------------------------------------------------------------------------
// Rows

using sync_tables::bytesOf;
using sync_tables::intOf;
using sync_tables::textOf;

// A null byte array becomes SQL NULL, while an empty one becomes an empty text. This keeps an
// unconfirmed create (null etag) apart from a stored empty value when the row is read back by
// itemFrom.
SqlValue nullable(const QByteArray& bytes) {
    return bytes.isNull() ? SqlValue(std::monostate{}) : SqlValue(QString::fromUtf8(bytes));
}

// One row of the items table. It links the server member at `path` to a local appointment. `base`
// is the comparison point that sameOwnFields uses to tell whether the local appointment was edited
// since the last sync. `ignored` marks members that hold nothing Dayvane shows and have no
// appointment linked.
struct Item {
    QString path;
    QString uid;
    std::optional<qint64> appointmentId;
    QByteArray etag;    // null: a create not confirmed yet
    QByteArray object;  // the server's object as last read or written
    bool ignored = false;
    Appointment base;   // own fields as last synced
};

// The etag is taken only when the column exists and is not NULL, so a NULL column stays a null
// QByteArray and still means a create that was not confirmed. baseWann is split on ':'; "09:30"
// gives TimeOfDay{9, 30}, while any value without exactly two parts leaves the default. An
// unparsable baseDatum also keeps the default.
Item itemFrom(const Row& row) {
    Item item;
    item.path = textOf(row, "path");
    item.uid = textOf(row, "uid");
    item.appointmentId = intOf(row, "appointmentId");
    const QString etag = textOf(row, "etag");
    if (!etag.isNull() && row.find(QLatin1String("etag")) &&
        !std::holds_alternative<std::monostate>(*row.find(QLatin1String("etag"))))
        item.etag = etag.toUtf8();
    item.object = bytesOf(row, "object");
    item.ignored = intOf(row, "ignored").value_or(0) != 0;
    if (const auto datum = LocalDateTime::parseIso(textOf(row, "baseDatum"))) item.base.datum = *datum;
    const QStringList wann = textOf(row, "baseWann").split(QLatin1Char(':'));
    if (wann.size() == 2) item.base.wann = TimeOfDay{wann[0].toInt(), wann[1].toInt()};
    item.base.text = textOf(row, "baseText");
    item.base.repeats = intOf(row, "baseRepeats").value_or(0);
    item.base.hasNotification = intOf(row, "baseAlarm").value_or(0) != 0;
    item.base.early = intOf(row, "baseEarly").value_or(0);
    return item;
}

// writeItem and startConfirm both store the base fields through this function, so they write the
// same column shape that itemFrom reads back.
Row baseColumns(const Appointment& a) {
    return Row{{QStringLiteral("baseDatum"), a.datum.toIso()},
               {QStringLiteral("baseWann"), wannText(a.wann)},
               {QStringLiteral("baseText"), a.text},
               {QStringLiteral("baseRepeats"), a.repeats},
               {QStringLiteral("baseAlarm"), qint64(a.hasNotification ? 1 : 0)},
               {QStringLiteral("baseEarly"), a.early}};
}

// path is the lookup key; when several rows match, the first one returned is used.
std::optional<Item> itemAt(SQLite::Database& db, const QString& path) {
    const QList<Row> rows = sql::query(db, sync_tables::kItems, QStringLiteral("path = ?"), {path});
    if (rows.isEmpty()) return std::nullopt;
    return itemFrom(rows.first());
}

// A row that Appointment::fromMap rejects counts as absent. As a result, applyFetched inserts the
// server version as a new appointment, and applyGone removes only the link and leaves that row
// untouched.
std::optional<Appointment> appointmentAt(SQLite::Database& db, qint64 id) {
    const QList<Row> rows = sql::query(db, kAppointments, QStringLiteral("id = ?"), {id});
    if (rows.isEmpty()) return std::nullopt;
    try {
        return Appointment::fromMap(rows.first());
    } catch (const AppointmentFormatError&) {
        return std::nullopt;
    }
}

// Replaces the row by deleting and then inserting on path, which keeps one row per path. When the
// caller holds a transaction, as applyFetched and startNoteCreates do, both steps belong to it.
void writeItem(SQLite::Database& db, const Item& item) {
    Row row{{QStringLiteral("path"), item.path},
            {QStringLiteral("uid"), item.uid},
            {QStringLiteral("appointmentId"), item.appointmentId ? SqlValue(*item.appointmentId) : SqlValue{}},
            {QStringLiteral("etag"), nullable(item.etag)},
            {QStringLiteral("object"), item.object},
            {QStringLiteral("ignored"), qint64(item.ignored ? 1 : 0)}};
    const Row base = baseColumns(item.base);
    for (const auto& entry : base.entries()) row.append(entry.first, entry.second);
    sql::remove(db, sync_tables::kItems, QStringLiteral("path = ?"), {item.path});
    sql::insert(db, sync_tables::kItems, row);
}

// The server's version of an appointment on the local row `id` (its local-only settings kept).
void overwriteAppointment(SQLite::Database& db, qint64 id, const Appointment& local, Appointment server) {
    server.id = id;
    server.bell = local.bell;
    server.music = local.music;
    // The update is keyed on the existing id, so the row keeps its identity while its own fields
    // take the server's values.
    sql::update(db, kAppointments, server.toMap(), QStringLiteral("id = ?"), {id});
}

qint64 insertAppointment(SQLite::Database& db, Appointment a) {
    // Both the id field and the id column are cleared to NULL, so the database assigns a fresh id.
    // Callers use the value returned by sql::insert as the id of the new row.
    a.id.reset();
    Row row = a.toMap();
    row.set(QStringLiteral("id"), std::monostate{});
    return sql::insert(db, kAppointments, row);
}

// ---------------------------------------------------------------------------------------------
// What a sync works through

struct Fetched {
    QString path;
    // Empty when the multiget response carried no getetag.
    QByteArray etag;
    QByteArray object;
    std::optional<ICalendarFile::ImportedEvent> event;  // none: nothing Dayvane shows
};

struct State {
    SyncReport report;
    QString syncToken;
    QString ctag;
};

// Only the first event parsed from the object is used. An empty result or a parse error both give
// none, which applyFetched records as a member to ignore.
std::optional<ICalendarFile::ImportedEvent> readEvent(const QByteArray& object, const QString& path) {
    try {
        const QList<ICalendarFile::ImportedEvent> events = ICalendarFile::read(object, Clock::now());
        if (events.isEmpty()) return std::nullopt;
        return events.first();
    } catch (const std::exception& error) {
        line(QStringLiteral("%1 is not an event Dayvane can show: %2").arg(path, QString::fromUtf8(error.what())));
        return std::nullopt;
    }
}

QString conflictText(const QString& text) { return calendar_sync::conflictCopyText(text); }

// Applies what the server sent for `fetched` in one transaction. Returns the local ids that arrived
// or changed, and the texts of conflict copies.
struct Applied {
    QList<qint64> arrived;
    QStringList conflicts;
};

// The IMMEDIATE transaction takes the write lock before the first read, so the item lookups and
// the writes in this batch see one consistent state. Either the whole batch commits, together with
// the token when one is given, or none of it does.
Applied applyFetched(SQLite::Database& db, const QList<Fetched>& fetched, const std::optional<QString>& token) {
    Applied applied;
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    for (const Fetched& f : fetched) {
        std::optional<Item> item = itemAt(db, f.path);
        // A member whose stored confirmed ETag equals the fetched one is already applied. A null
        // stored ETag never matches, so an unconfirmed create is always taken over by what the
        // server sent.
        if (item && !item->etag.isNull() && item->etag == f.etag) continue;  // already this version
        // For a member Dayvane cannot show, the link keeps any appointment it already had and only
        // records the new version. It is marked ignored only when nothing is linked, so push skips
        // it.
        if (!f.event) {
            Item ignored = item.value_or(Item{});
            ignored.path = f.path;
            ignored.etag = f.etag;
            ignored.object = f.object;
            if (!ignored.appointmentId) ignored.ignored = true;
            writeItem(db, ignored);
            continue;
        }
        const Appointment server = f.event->appointment;
        Item next;
        next.path = f.path;
        next.uid = f.event->uid;
        next.etag = f.etag;
        next.object = f.object;
        next.base = server;
        std::optional<Appointment> local;
        if (item && item->appointmentId) local = appointmentAt(db, *item->appointmentId);
        if (local) {
            // Local edits are found against the base stored at the last sync. A conflict copy is
            // made only when the local fields also differ from the server's. Example: base
            // "Dentist", local "Dentist 3pm", server "Dentist moved": the row becomes "Dentist
            // moved" and a new unlinked row "Dentist 3pm (conflict copy)" is inserted.
            const bool changedHere = !sync_tables::sameOwnFields(*local, item->base);
            if (changedHere && !sync_tables::sameOwnFields(*local, server)) {
                // Both sides changed: the server's version stays on the row, the local one is kept
                // beside it as a new appointment, which the next push sends as one of its own.
                Appointment copy = *local;
                copy.text = conflictText(local->text);
                const qint64 copyId = insertAppointment(db, copy);
                applied.arrived.append(copyId);
                applied.conflicts.append(local->text);
            }
            // The server version is written even when only the server changed, and that row's id
            // is reported as arrived as well as any copy's id.
            overwriteAppointment(db, *local->id, *local, server);
            next.appointmentId = local->id;
        } else {
            // New here, or deleted here while the server changed it: the server's version is kept.
            next.appointmentId = insertAppointment(db, server);
        }
        applied.arrived.append(*next.appointmentId);
        writeItem(db, next);
    }
    // The sync token is written inside the same transaction, after the batch, so it is only ever
    // stored together with the rows it covers.
    if (token) sql::update(db, sync_tables::kAccount, Row{{QStringLiteral("syncToken"), *token}}, QStringLiteral("id = 1"), {});
    transaction.commit();
    return applied;
}

// Members the server no longer has. A local edit that was not sent yet is kept as a new appointment.
QList<qint64> applyGone(SQLite::Database& db, const QStringList& paths) {
    // The local appointment is deleted only when it is unchanged since the last sync or its create
    // was never confirmed. An edited appointment loses only its link, so the next push sends it as
    // a new create. The item row is removed in every case.
    QList<qint64> removed;
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    for (const QString& path : paths) {
        const std::optional<Item> item = itemAt(db, path);
        if (!item) continue;
        if (item->appointmentId) {
            const std::optional<Appointment> local = appointmentAt(db, *item->appointmentId);
            if (local && (item->etag.isNull() || sync_tables::sameOwnFields(*local, item->base))) {
                sql::remove(db, kAppointments, QStringLiteral("id = ?"), {*item->appointmentId});
                removed.append(*item->appointmentId);
            }
        }
        sql::remove(db, sync_tables::kItems, QStringLiteral("path = ?"), {path});
    }
    transaction.commit();
    return removed;
}

// ---------------------------------------------------------------------------------------------
// Requests

QString multigetBody(const QStringList& paths) {
    QString body = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<C:calendar-multiget xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
        "<D:prop><D:getetag/><C:calendar-data/></D:prop>");
    for (const QString& path : paths) {
        QUrl href;
        // The path is set in decoded form and then written fully encoded and XML-escaped. For
        // example, "/cal/a b.ics" is sent as "/cal/a%20b.ics".
        href.setPath(path, QUrl::DecodedMode);
        body += QStringLiteral("<D:href>") + dav::escapeXml(href.path(QUrl::FullyEncoded)) + QStringLiteral("</D:href>");
    }
    body += QStringLiteral("</C:calendar-multiget>");
    return body;
}

QUrl urlOf(const QUrl& calendar, const QString& path) {
    // Keeps the scheme, host, port and user info of the calendar URL. Only the path is replaced,
    // and the query and fragment are cleared.
    QUrl url = calendar;
    url.setPath(path, QUrl::DecodedMode);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

struct Changes {
    // The etag is empty when the server listed a member without an ETag; pull then always fetches
    // it.
    QList<std::pair<QString, QByteArray>> changed;  // path, etag
    QStringList gone;
    std::optional<QString> token;  // to store once every change is applied
};

// Sends a Depth 0 sync-collection REPORT; an empty token asks for the whole collection. With a
// token, a 403, 409 or 412 answer starts over once with an empty token, and because that retry has
// no token it cannot recurse again. Any other status other than 207 returns none, and pull falls
// back to listing. Responses with status 404 count as gone. Those with a getetag count as changed.
// Those with a 2xx or missing status and no ETag count as changed with an empty ETag, and all
// others are dropped.
QCoro::Task<std::optional<Changes>> changesBySyncToken(CalDavClient& client, const QUrl& calendar, QString token) {
    const QString body = QStringLiteral(
                             "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                             "<D:sync-collection xmlns:D=\"DAV:\"><D:sync-token>%1</D:sync-token>"
                             "<D:sync-level>1</D:sync-level><D:prop><D:getetag/></D:prop></D:sync-collection>")
                             .arg(dav::escapeXml(token));
    HttpReply reply = co_await client.xmlRequest(QByteArray("REPORT"), calendar, QByteArray("0"), body, kNoSyncCollection);
    if (reply.status != 207) {
        if (!token.isEmpty() && (reply.status == 403 || reply.status == 409 || reply.status == 412)) {
            line(QStringLiteral("The server no longer knows the last sync-token; listing the whole calendar"));
            co_return co_await changesBySyncToken(client, calendar, QString());
        }
        co_return std::nullopt;  // no sync-collection here
    }
    const dav::Multistatus status = dav::parseMultistatus(reply.body, reply.url);
    Changes changes;
    const QString self = calendar.path(QUrl::FullyDecoded);
    for (const dav::Response& r : status.responses) {
        if (r.path == self) continue;
        if (r.status == 404) {
            changes.gone.append(r.path);
        } else if (const dav::Element* etag = r.property(dav::kDav, "getetag")) {
            changes.changed.append({r.path, etag->text.trimmed().toUtf8()});
        } else if (r.status / 100 == 2 || r.status == 0) {
            changes.changed.append({r.path, QByteArray()});
        }
    }
    changes.token = status.syncToken;
    co_return changes;
}

// Without sync-collection: the collection's ctag, and when it moved, every member's ETag.
QCoro::Task<Changes> changesByListing(CalDavClient& client, const QUrl& calendar, const QString& lastCtag,
                                      std::map<QString, QByteArray> known, QString& ctag) {
    // `ctag` is an out parameter that pull stores later. A non-empty ctag equal to the last one
    // means nothing changed. Otherwise a Depth 1 listing marks a member changed when it is
    // unknown, unconfirmed, has a different ETag or has no ETag. Known members that are missing
    // from the listing count as gone only when their create was confirmed. The token stays none.
    Changes changes;
    const QString ctagBody = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<D:propfind xmlns:D=\"DAV:\" xmlns:CS=\"http://calendarserver.org/ns/\"><D:prop><CS:getctag/></D:prop></D:propfind>");
    HttpReply reply = co_await client.xmlRequest(QByteArray("PROPFIND"), calendar, QByteArray("0"), ctagBody);
    for (const dav::Response& r : dav::parseMultistatus(reply.body, reply.url).responses)
        if (const dav::Element* e = r.property(dav::kCalendarServer, "getctag")) ctag = e->text.trimmed();
    if (!ctag.isEmpty() && ctag == lastCtag) co_return changes;

    const QString listBody = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:getetag/><D:resourcetype/></D:prop></D:propfind>");
    reply = co_await client.xmlRequest(QByteArray("PROPFIND"), calendar, QByteArray("1"), listBody);
    const QString self = calendar.path(QUrl::FullyDecoded);
    std::set<QString> present;
    for (const dav::Response& r : dav::parseMultistatus(reply.body, reply.url).responses) {
        // The collection itself and any child collection (a path ending in '/') are not members.
        if (r.path == self || r.path.endsWith(QLatin1Char('/'))) continue;
        const dav::Element* etag = r.property(dav::kDav, "getetag");
        const QByteArray value = etag ? etag->text.trimmed().toUtf8() : QByteArray();
        present.insert(r.path);
        const auto it = known.find(r.path);
        if (it == known.end() || it->second.isNull() || it->second != value || value.isEmpty())
            changes.changed.append({r.path, value});
    }
    for (const auto& [path, etag] : known)
        if (!present.contains(path) && !etag.isNull()) changes.gone.append(path);
    co_return changes;
}

QCoro::Task<QList<Fetched>> multiget(CalDavClient& client, const QUrl& calendar, QStringList paths) {
    // Members that come back without calendar-data are left out of the result, so pull simply does
    // not apply them. The event field is filled in later by fetchAll.
    HttpReply reply = co_await client.xmlRequest(QByteArray("REPORT"), calendar, QByteArray("1"), multigetBody(paths));
    QList<Fetched> fetched;
    for (const dav::Response& r : dav::parseMultistatus(reply.body, reply.url).responses) {
        const dav::Element* data = r.property(dav::kCalDav, "calendar-data");
        if (!data) continue;
        Fetched f;
        f.path = r.path;
        if (const dav::Element* etag = r.property(dav::kDav, "getetag")) f.etag = etag->text.trimmed().toUtf8();
        f.object = data->text.toUtf8();
        fetched.append(std::move(f));
    }
    co_return fetched;
}

// ---------------------------------------------------------------------------------------------
// Sending

struct Outgoing {
    // Each outgoing entry has a kind, the item it belongs to, the local appointment (none for
    // Delete) and the iCalendar body to PUT (empty for Delete).
    enum class Kind { Create, Edit, Delete } kind;
    Item item;
    std::optional<Appointment> local;
    QByteArray body;
};

// Writes one event with the given uid, using the system time zone.
QByteArray render(const Appointment& a, const QString& uid) {
    return ICalendarFile::write({ICalendarFile::ExportItem{a, uid}}, ICalendarFile::systemZoneId(), Clock::now());
}

}  // namespace

namespace calendar_sync {

// Uses "copy" or "copies" depending on the count: one copy gives ", 1 conflict copy" and three
// give ", 3 conflict copies".
QString reportSummary(const SyncReport& report) {
    QString text = QStringLiteral("Synced: %1 arrived, %2 removed, %3 sent")
                       .arg(report.arrived.size())
                       .arg(report.removed.size())
                       .arg(report.sent);
    if (!report.conflictCopies.isEmpty())
        text += QStringLiteral(", %1 conflict cop%2").arg(report.conflictCopies.size()).arg(report.conflictCopies.size() == 1 ? "y" : "ies");
    return text;
}

// The marker goes after the first line, so any text after it is kept. "Lunch\nBring notes" becomes
// "Lunch (conflict copy)\nBring notes", and "Lunch" becomes "Lunch (conflict copy)".
QString conflictCopyText(const QString& text) {
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    if (end < 0) return text + QStringLiteral(" (conflict copy)");
    return text.left(end) + QStringLiteral(" (conflict copy)") + text.mid(end);
}

QCoro::Task<QList<CalendarChoice>> discover(QNetworkAccessManager& network, QUrl address, QString user,
                                            QString password) {
    CalDavClient::checkAddress(address);
    CalDavClient client(network, user, password);
    const QString propsBody = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<D:propfind xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:prop>"
        "<D:resourcetype/><D:displayname/><D:current-user-principal/><C:calendar-home-set/>"
        "<C:supported-calendar-component-set/></D:prop></D:propfind>");

    // 1. The address itself: a calendar, or a principal / home, or nothing useful.
    HttpReply reply = co_await client.xmlRequest(QByteArray("PROPFIND"), address, QByteArray("0"), propsBody, kNotHere);
    // Filled from whichever step first finds them. A non-empty home skips both the well-known
    // lookup and the principal lookup.
    QUrl principal;
    QUrl home;
    if (reply.status == 207) {
        for (const dav::Response& r : dav::parseMultistatus(reply.body, reply.url).responses) {
            const dav::Element* type = r.property(dav::kDav, "resourcetype");
            // When the address itself is a calendar, it is returned alone, named by its
            // displayname or else by its path, and no further steps run.
            if (type && type->child(dav::kCalDav, "calendar")) {
                QUrl url = reply.url;
                url.setPath(r.path, QUrl::DecodedMode);
                const dav::Element* name = r.property(dav::kDav, "displayname");
                co_return QList<CalendarChoice>{{url, name ? name->text.trimmed() : url.path()}};
            }
            if (const dav::Element* h = r.property(dav::kCalDav, "calendar-home-set"))
                if (const dav::Element* href = h->child(dav::kDav, "href")) home = reply.url.resolved(QUrl(href->text.trimmed()));
            if (const dav::Element* p = r.property(dav::kDav, "current-user-principal"))
                if (const dav::Element* href = p->child(dav::kDav, "href")) principal = reply.url.resolved(QUrl(href->text.trimmed()));
        }
    }
    // 2. RFC 6764: the well-known address leads to the context path.
    if (principal.isEmpty() && home.isEmpty()) {
        QUrl wellKnown = address;
        // Only the path changes. The scheme, host and port come from the address the user gave.
        wellKnown.setPath(QStringLiteral("/.well-known/caldav"));
        reply = co_await client.xmlRequest(QByteArray("PROPFIND"), wellKnown, QByteArray("0"), propsBody, kNotHere);
        if (reply.status == 207)
            for (const dav::Response& r : dav::parseMultistatus(reply.body, reply.url).responses)
                if (const dav::Element* p = r.property(dav::kDav, "current-user-principal"))
                    if (const dav::Element* href = p->child(dav::kDav, "href"))
                        principal = reply.url.resolved(QUrl(href->text.trimmed()));
    }
    // 3. The principal's calendar home.
    if (home.isEmpty() && !principal.isEmpty()) {
        CalDavClient::checkAddress(principal);
        reply = co_await client.xmlRequest(QByteArray("PROPFIND"), principal, QByteArray("0"), propsBody, kNotHere);
        if (reply.status == 207)
            for (const dav::Response& r : dav::parseMultistatus(reply.body, reply.url).responses)
                if (const dav::Element* h = r.property(dav::kCalDav, "calendar-home-set"))
                    if (const dav::Element* href = h->child(dav::kDav, "href"))
                        home = reply.url.resolved(QUrl(href->text.trimmed()));
    }
    // A home is required: without one there is nothing to list.
    if (home.isEmpty())
        throw SyncError(SyncError::Kind::NoCalendar, QStringLiteral("The server offers no calendar for appointments"));
    // 4. The calendars in the home that hold events.
    CalDavClient::checkAddress(home);
    reply = co_await client.xmlRequest(QByteArray("PROPFIND"), home, QByteArray("1"), propsBody);
    QList<CalendarChoice> choices;
    for (const dav::Response& r : dav::parseMultistatus(reply.body, reply.url).responses) {
        const dav::Element* type = r.property(dav::kDav, "resourcetype");
        if (!type || !type->child(dav::kCalDav, "calendar")) continue;
        if (const dav::Element* set = r.property(dav::kCalDav, "supported-calendar-component-set")) {
            // A calendar with an empty component set is treated as taking any component. A
            // calendar without the property at all is never filtered out here.
            bool events = set->children.isEmpty();  // an empty set: any component
            for (const dav::Element* comp : set->all(dav::kCalDav, "comp")) {
                const auto name = comp->attributes.find(QStringLiteral("name"));
                if (name != comp->attributes.end() && name->second.compare(QLatin1String("VEVENT"), Qt::CaseInsensitive) == 0)
                    events = true;
            }
            if (!events) continue;
        }
        QUrl url = reply.url;
        // Calendar URLs always end in '/', which matches what run expects of calendarUrl.
        url.setPath(r.path.endsWith(QLatin1Char('/')) ? r.path : r.path + QLatin1Char('/'), QUrl::DecodedMode);
        const dav::Element* name = r.property(dav::kDav, "displayname");
        // Without a usable displayname, the last path segment is shown: "/dav/cal/work/" gives
        // "work".
        const QString display = name && !name->text.trimmed().isEmpty() ? name->text.trimmed() : r.path.section(QLatin1Char('/'), -2, -2);
        choices.append({url, display});
    }
    if (choices.isEmpty())
        throw SyncError(SyncError::Kind::NoCalendar, QStringLiteral("The server offers no calendar for appointments"));
    co_return choices;
}

}  // namespace calendar_sync


namespace {

QCoro::Task<HttpReply> fetchOne(CalDavClient& client, const QUrl& calendar, const QString& path) {
    co_return co_await client.send(QByteArray("GET"), urlOf(calendar, path));
}

// The server's copy of `path` as a Fetched, or none when it is gone.
QCoro::Task<std::optional<Fetched>> readBack(CalDavClient& client, const QUrl& calendar, QString path) {
    // A 404 or 410 answer means the member is gone and returns none. Any other answer outside 2xx
    // raises a SyncError. The ETag comes from the reply, not from a multistatus.
    HttpReply reply = co_await fetchOne(client, calendar, path);
    if (reply.status == 404 || reply.status == 410) co_return std::nullopt;
    if (reply.status / 100 != 2)
        throw SyncError(SyncError::Kind::ServerError,
                        QStringLiteral("The server answered with an error (HTTP %1)").arg(reply.status));
    Fetched f;
    f.path = path;
    f.etag = reply.etag;
    f.object = reply.body;
    f.event = readEvent(f.object, path);
    co_return f;
}

// `ids` also holds rows that cannot be parsed. push uses this to tell an appointment deleted here
// (missing from ids) from one it cannot read (in ids but missing from appointments).
struct Snapshot {
    QList<Item> items;
    std::map<qint64, Appointment> appointments;  // readable rows
    std::set<qint64> ids;                        // every row, readable or not
};

Snapshot readSnapshot(SQLite::Database& db) {
    Snapshot snapshot;
    for (const Row& row : sql::query(db, sync_tables::kItems, {}, {}, QStringLiteral("path"))) snapshot.items.append(itemFrom(row));
    // Rows without an id are skipped and take no part in push.
    for (const Row& row : sql::query(db, kAppointments, {}, {}, QStringLiteral("id"))) {
        const std::optional<qint64> id = intOf(row, "id");
        if (!id) continue;
        snapshot.ids.insert(*id);
        try {
            snapshot.appointments.emplace(*id, Appointment::fromMap(row));
        } catch (const AppointmentFormatError&) {
        }
    }
    return snapshot;
}

SyncError serverError(int status) {
    return SyncError(SyncError::Kind::ServerError, QStringLiteral("The server answered with an error (HTTP %1)").arg(status));
}

// Runs `step(0)` .. `step(count - 1)` with at most `width` of them in flight, each starting when one
// ends. After a failure no further step starts; the first error is raised once the running ones
// have ended.
QCoro::Task<void> inFlight(qsizetype count, int width, const std::function<QCoro::Task<void>(qsizetype)>& step) {
    qsizetype next = 0;
    std::exception_ptr failure;
    auto lane = [&]() -> QCoro::Task<void> {
        while (next < count && !failure) {
            const qsizetype i = next++;
            try {
                co_await step(i);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
    };
    std::vector<QCoro::Task<void>> lanes;
    for (int i = 0; i < width; ++i) lanes.push_back(lane());
    for (QCoro::Task<void>& l : lanes) co_await l;
    if (failure) std::rethrow_exception(failure);
}

// The worker jobs of a sync. Each lambda is made in a plain function, outside any coroutine frame:
// GCC 12 mishandles the captures of a lambda made inside a co_await expression.
QFuture<Applied> startApply(AppDatabase& db, QList<Fetched> batch, std::optional<QString> token) {
    // The batch and the token are moved into the job, so the caller's locals need not live until
    // the job runs.
    return db.withConnection([batch = std::move(batch), token = std::move(token)](SQLite::Database& connection) {
        return applyFetched(connection, batch, token);
    });
}

QFuture<QList<qint64>> startGone(AppDatabase& db, QStringList paths) {
    return db.withConnection([paths = std::move(paths)](SQLite::Database& connection) { return applyGone(connection, paths); });
}

QFuture<void> startSetCtag(AppDatabase& db, QString ctag) {
    return db.withConnection([ctag = std::move(ctag)](SQLite::Database& connection) {
        // The account data sits in the single row with id 1.
        sql::update(connection, sync_tables::kAccount, Row{{QStringLiteral("ctag"), ctag}}, QStringLiteral("id = 1"), {});
    });
}

// Drops the link `path`; with `onlyWhenDeletedHere`, only while its appointment is still gone.
QFuture<void> startUnlink(AppDatabase& db, QString path, bool onlyWhenDeletedHere) {
    // send uses the guarded form after a successful DELETE, so a link is kept when its appointment
    // has since come back. The unguarded form is used when the server copy is gone after a 412,
    // which lets the local appointment be created anew.
    return db.withConnection([path = std::move(path), onlyWhenDeletedHere](SQLite::Database& connection) {
        sql::remove(connection, sync_tables::kItems,
                    onlyWhenDeletedHere
                        ? QStringLiteral("path = ? AND (appointmentId IS NULL OR appointmentId NOT IN (SELECT id FROM appointments))")
                        : QStringLiteral("path = ?"),
                    {path});
    });
}

// Notes the server's answer to a sent object: its version, what it holds, the fields it was made from.
QFuture<void> startConfirm(AppDatabase& db, QString path, Appointment sent, QByteArray etag, QByteArray object) {
    // Only updates an existing row, namely one written by startNoteCreates or an earlier sync.
    // Base becomes the fields that were sent, so an edit made after the snapshot still differs
    // from base and is pushed next time.
    return db.withConnection([path = std::move(path), sent = std::move(sent), etag = std::move(etag),
                              object = std::move(object)](SQLite::Database& connection) {
        Row row{{QStringLiteral("etag"), nullable(etag)}, {QStringLiteral("object"), object}};
        const Row base = baseColumns(sent);
        for (const auto& entry : base.entries()) row.append(entry.first, entry.second);
        sql::update(connection, sync_tables::kItems, row, QStringLiteral("path = ?"), {path});
    });
}

// All new links are written in one transaction, so either all of them are noted or none are.
QFuture<void> startNoteCreates(AppDatabase& db, QList<Item> fresh) {
    return db.withConnection([fresh = std::move(fresh)](SQLite::Database& connection) {
        SQLite::Transaction transaction(connection, SQLite::TransactionBehavior::IMMEDIATE);
        for (const Item& item : fresh) writeItem(connection, item);
        transaction.commit();
    });
}

QFuture<void> startRecordOutcome(AppDatabase& db, QString error) {
    // The time is taken when the job is created, not when it runs.
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    return db.withConnection([error = std::move(error), now](SQLite::Database& connection) {
        // An empty error clears lastError and sets lastSuccess. A failure leaves lastSuccess as it
        // was.
        Row row{{QStringLiteral("lastError"), error.isEmpty() ? SqlValue{} : SqlValue(error)}};
        if (error.isEmpty()) row.append(QStringLiteral("lastSuccess"), now);
        sql::update(connection, sync_tables::kAccount, row, QStringLiteral("id = 1"), {});
    });
}

struct Known {
    QString token;
    QString ctag;
    // Null ETags here mark unconfirmed creates, which changesByListing and pull treat as always
    // needing a fetch.
    std::map<QString, QByteArray> etags;
};

QFuture<Known> startReadKnown(AppDatabase& db) {
    return db.withConnection([](SQLite::Database& connection) {
        Known k;
        const QList<Row> account = sql::query(connection, sync_tables::kAccount, QStringLiteral("id = 1"));
        // Without an account row, token and ctag stay empty, so the next pull starts from a full
        // listing.
        if (!account.isEmpty()) {
            k.token = textOf(account.first(), "syncToken");
            k.ctag = textOf(account.first(), "ctag");
        }
        for (const Row& row : sql::query(connection, sync_tables::kItems)) {
            const Item item = itemFrom(row);
            k.etags[item.path] = item.etag;
        }
        return k;
    });
}

QFuture<Snapshot> startReadSnapshot(AppDatabase& db) {
    return db.withConnection([](SQLite::Database& connection) { return readSnapshot(connection); });
}

// Holds the client by reference and shares the database. `report` accumulates across pull and
// every push round, and run reads it once these end.
class Session {
public:
    Session(CalDavClient& client, std::shared_ptr<AppDatabase> db, SyncAccount account)
        : _client(client), _db(std::move(db)), _account(std::move(account)) {}

    QCoro::Task<void> pull();
    QCoro::Task<bool> push();  // true when another round has something to send
    SyncReport report;

private:
    // Arguments by reference: callers pass locals of their own frame and await at once.
    QCoro::Task<void> apply(const QList<Fetched>& fetched, const std::optional<QString>& token);
    QCoro::Task<void> fetchAll(const QStringList& paths);
    QCoro::Task<void> send(Outgoing out, bool& again);
    QCoro::Task<void> sendAll(QList<Outgoing> outgoing, bool& again);

    CalDavClient& _client;
    std::shared_ptr<AppDatabase> _db;
    SyncAccount _account;
};

QCoro::Task<void> Session::apply(const QList<Fetched>& fetched, const std::optional<QString>& token) {
    QFuture<Applied> job = startApply(*_db, fetched, token);
    const Applied applied = co_await job;
    report.arrived += applied.arrived;
    report.conflictCopies += applied.conflicts;
}

// Fetches `paths` with a few multigets in flight and applies each batch as it arrives.
QCoro::Task<void> Session::fetchAll(const QStringList& paths) {
    // Ceiling division: 600 paths give 3 batches of 250, 250 and 100, and 0 paths give no batch at
    // all.
    const qsizetype batches = (paths.size() + kMultigetBatch - 1) / kMultigetBatch;
    // A named step, passed as an lvalue: GCC 12 mishandles temporaries in a co_await's arguments.
    const std::function<QCoro::Task<void>(qsizetype)> step = [this, &paths](qsizetype batch) -> QCoro::Task<void> {
        // mid shortens the last chunk when fewer than kMultigetBatch paths remain.
        const QStringList chunk = paths.mid(batch * kMultigetBatch, kMultigetBatch);
        QList<Fetched> fetched = co_await multiget(_client, _account.calendarUrl, chunk);
        for (Fetched& f : fetched) f.event = readEvent(f.object, f.path);
        // Batches never carry the token; pull stores it only once every batch has been applied.
        const std::optional<QString> noToken;
        co_await apply(fetched, noToken);
    };
    co_await inFlight(batches, kParallelFetches, step);
}

QCoro::Task<void> Session::pull() {
    QFuture<Known> readKnown = startReadKnown(*_db);
    Known known = co_await readKnown;
    // An empty stored token makes the server list the whole collection.
    std::optional<Changes> changes = co_await changesBySyncToken(_client, _account.calendarUrl, known.token);
    QString ctag;
    if (!changes) {
        // The ctag is stored below, once every change it covers is in the file.
        changes = co_await changesByListing(_client, _account.calendarUrl, known.ctag, known.etags, ctag);
    }
    QStringList wanted;
    for (const auto& [path, etag] : changes->changed) {
        const auto it = known.etags.find(path);
        // A member is skipped only when its stored, confirmed ETag equals a non-empty listed one.
        // Members that are unknown, unconfirmed or listed without an ETag are fetched.
        if (it != known.etags.end() && !it->second.isNull() && !etag.isEmpty() && it->second == etag) continue;
        wanted.append(path);
    }
    const std::optional<QString> token = changes->token;
    // Removals run in their own transaction before any fetched batch is applied.
    if (!changes->gone.isEmpty()) {
        QFuture<QList<qint64>> job = startGone(*_db, changes->gone);
        const QList<qint64> removed = co_await job;
        report.removed += removed;
    }
    co_await fetchAll(wanted);
    // The token last, once every change it covers is in the file.
    if (token && *token != known.token) {
        const QList<Fetched> none;
        co_await apply(none, token);
    }
    // The ctag is only non-empty when pull fell back to listing. Like the token, it is stored
    // after all the batches.
    if (!ctag.isEmpty() && ctag != known.ctag) {
        QFuture<void> job = startSetCtag(*_db, ctag);
        co_await job;
    }
}

QCoro::Task<void> Session::send(Outgoing out, bool& again) {
    const QUrl url = urlOf(_account.calendarUrl, out.item.path);
    QList<std::pair<QByteArray, QByteArray>> headers;
    HttpReply reply;
    if (out.kind == Outgoing::Kind::Delete) {
        // Without a confirmed ETag, the DELETE is sent unconditionally.
        if (!out.item.etag.isNull()) headers.append(std::pair<QByteArray, QByteArray>(QByteArray("If-Match"), out.item.etag));
        reply = co_await _client.send(QByteArray("DELETE"), url, QByteArray(), headers);
        // A member the server no longer has counts as deleted.
        if (reply.status / 100 == 2 || reply.status == 404 || reply.status == 410) {
            QFuture<void> job = startUnlink(*_db, out.item.path, true);
            co_await job;
            ++report.sent;
            co_return;
        }
    } else {
        headers.append(std::pair<QByteArray, QByteArray>(QByteArray("Content-Type"), QByteArray("text/calendar; charset=utf-8")));
        // If-None-Match: * keeps a create from replacing an existing member; the server then
        // answers 412 instead. Edits are conditional on the ETag they were made from.
        if (out.kind == Outgoing::Kind::Create)
            headers.append(std::pair<QByteArray, QByteArray>(QByteArray("If-None-Match"), QByteArray("*")));
        else
            headers.append(std::pair<QByteArray, QByteArray>(QByteArray("If-Match"), out.item.etag));
        reply = co_await _client.send(QByteArray("PUT"), url, out.body, headers);
        if (reply.status / 100 == 2) {
            QByteArray etag = reply.etag;
            QByteArray object = out.body;
            // When the read-back finds the member gone, the reply's ETag and the sent body are
            // confirmed as they are.
            if (etag.isEmpty() || etag.startsWith("W/")) {
                // No strong ETag: the server may have changed what it stores; read its copy.
                std::optional<Fetched> copy = co_await readBack(_client, _account.calendarUrl, out.item.path);
                if (copy) {
                    etag = copy->etag;
                    object = copy->object;
                }
            }
            // out.local is set for every Create and Edit that push builds, and only Delete entries
            // carry none.
            QFuture<void> job = startConfirm(*_db, out.item.path, *out.local, etag, object);
            co_await job;
            ++report.sent;
            co_return;
        }
    }
    // Any other failure raises a SyncError, which stops inFlight from starting further steps in
    // this round.
    if (reply.status != 412) throw serverError(reply.status);
    // 412: the server's copy is not the one this change was made from (changed or made elsewhere,
    // or sent by an earlier sync that ended before it could note the answer).
    std::optional<Fetched> copy = co_await readBack(_client, _account.calendarUrl, out.item.path);
    // `again` is shared by every send in the round. Any 412 makes push report that another round
    // is needed.
    again = true;
    if (!copy) {
        // Gone on the server: an edit here is kept and sent again as a new appointment.
        QFuture<void> job = startUnlink(*_db, out.item.path, false);
        co_await job;
        co_return;
    }
    if (out.kind == Outgoing::Kind::Create && copy->event && out.local &&
        sync_tables::sameOwnFields(copy->event->appointment, *out.local)) {
        // Our own earlier create: take the server's version as the synced one.
    }
    // The server copy goes through the same merge as a pull. A local edit that differs from base
    // and from the server becomes a conflict copy. For an unconfirmed create whose base is still
    // the sent fields, the server version simply replaces the row.
    QList<Fetched> theirs;
    theirs.append(*copy);
    const std::optional<QString> noToken;
    co_await apply(theirs, noToken);
}

QCoro::Task<void> Session::sendAll(QList<Outgoing> outgoing, bool& again) {
    // `outgoing` and `again` are captured by reference; they live in this frame while inFlight is
    // awaited.
    const std::function<QCoro::Task<void>(qsizetype)> step = [this, &outgoing, &again](qsizetype i) -> QCoro::Task<void> {
        const Outgoing out = outgoing[i];
        co_await send(out, again);
    };
    co_await inFlight(outgoing.size(), kParallelWrites, step);
}

QCoro::Task<bool> Session::push() {
    const QString calendarPath = _account.calendarUrl.path(QUrl::FullyDecoded);
    QFuture<Snapshot> read = startReadSnapshot(*_db);
    Snapshot snapshot = co_await read;
    QList<Outgoing> deletes;
    QList<Outgoing> edits;
    QList<Outgoing> creates;
    std::set<qint64> linked;
    for (const Item& item : snapshot.items) {
        // Members that are ignored, or have no linked appointment, are not the source of any
        // request.
        if (item.ignored || !item.appointmentId) continue;
        linked.insert(*item.appointmentId);
        // A linked id with no row at all means the appointment was deleted here.
        if (!snapshot.ids.contains(*item.appointmentId)) {
            deletes.append({Outgoing::Kind::Delete, item, std::nullopt, {}});
            continue;
        }
        const auto found = snapshot.appointments.find(*item.appointmentId);
        if (found == snapshot.appointments.end()) continue;  // unreadable row: left alone
        const Appointment& a = found->second;
        // An unconfirmed create is sent again to the same path with the same uid, so a repeated
        // attempt cannot make a second member.
        if (item.etag.isNull()) {
            creates.append({Outgoing::Kind::Create, item, a, render(a, item.uid)});
        } else if (!sync_tables::sameOwnFields(a, item.base)) {
            QByteArray body;
            // The stored server object is patched from base to the local fields, so the server
            // keeps any parts it holds beyond what Dayvane shows. When there is no object, or
            // patching fails, the event is written anew.
            if (!item.object.isEmpty()) {
                try {
                    body = event_patch::patchEvent(item.object, item.base, a, ICalendarFile::systemZoneId(), Clock::now());
                } catch (const ICalendarError& error) {
                    line(QStringLiteral("%1 could not be changed in place, written anew: %2")
                             .arg(item.path, QString::fromUtf8(error.what())));
                }
            }
            if (body.isEmpty()) body = render(a, item.uid);
            edits.append({Outgoing::Kind::Edit, item, a, body});
        }
    }
    QList<Item> fresh;
    // Appointments that no item links get a fresh uid, and a path built from its part before '@'.
    // With calendar path "/cal/home/", the path is "/cal/home/" followed by that part and ".ics".
    for (const auto& [id, a] : snapshot.appointments) {
        if (linked.contains(id)) continue;
        Item item;
        item.uid = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@dayvane");
        item.path = calendarPath + (calendarPath.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
                    item.uid.section(QLatin1Char('@'), 0, 0) + QStringLiteral(".ics");
        item.appointmentId = id;
        item.base = a;
        fresh.append(item);
        creates.append({Outgoing::Kind::Create, item, a, render(a, item.uid)});
    }
    if (!fresh.isEmpty()) {
        // Noted before anything is sent: a sync that ends before the answers sends the same
        // objects to the same addresses again instead of making new ones.
        QFuture<void> job = startNoteCreates(*_db, fresh);
        co_await job;
    }
    // Deletes, then edits, then creates, each group finishing before the next one starts.
    bool again = false;
    co_await sendAll(deletes, again);
    co_await sendAll(edits, again);
    co_await sendAll(creates, again);
    co_return again;
}

}  // namespace

namespace calendar_sync {

QCoro::Task<SyncReport> run(QNetworkAccessManager& network, std::shared_ptr<AppDatabase> db, SyncAccount account,
                            QString password) {
    CalDavClient::checkAddress(account.calendarUrl);
    // A trailing '/' is added before the account is compared with the stored one and before push
    // builds member paths from it.
    if (!account.calendarUrl.path().endsWith(QLatin1Char('/')))
        account.calendarUrl.setPath(account.calendarUrl.path() + QLatin1Char('/'));
    CalDavClient client(network, account.userName, password);
    Session session(client, db, account);
    QString failure;
    std::exception_ptr error;
    try {
        const std::optional<SyncAccount> stored = co_await sync_account::load(db);
        // The account is saved only when it is new or its calendar or user changed. A missing
        // serverUrl defaults to the calendar URL.
        if (!stored || stored->calendarUrl != account.calendarUrl || stored->userName != account.userName) {
            if (account.serverUrl.isEmpty()) account.serverUrl = account.calendarUrl;
            co_await sync_account::save(db, account);
        }
        co_await session.pull();
        // At most three push rounds; each 412 in a round asks for one more.
        for (int round = 0; round < 3; ++round) {
            const bool again = co_await session.push();
            if (!again) break;
        }
    } catch (const SyncError& e) {
        failure = e.userText();
        error = std::current_exception();
    } catch (...) {
        // Exceptions that are not SyncError are converted only when they are storage failures.
        // Anything else propagates at once, without requests being counted or the outcome
        // recorded.
        const std::optional<StorageFailure> storage = classifyStorageFailure(std::current_exception());
        if (!storage) throw;
        failure = storage->sentence;
        error = std::make_exception_ptr(SyncError(SyncError::Kind::Storage, storage->sentence, storage->detail));
    }
    // Counts every request the client sent during pull and all push rounds, including failed runs.
    session.report.requests = client.requests();
    try {
        QFuture<void> job = startRecordOutcome(*db, failure);
        co_await job;
    } catch (...) {
        // The outcome is only for the dialog; the sync's own result stands.
    }
    // The original SyncError, or the converted storage error, is rethrown once the outcome has
    // been recorded.
    if (error) {
        line(QStringLiteral("Sync failed: %1").arg(failure));
        std::rethrow_exception(error);
    }
    line(QStringLiteral("Synced: %1 arrived, %2 removed, %3 sent, %4 conflict copies, %5 requests")
             .arg(session.report.arrived.size())
             .arg(session.report.removed.size())
             .arg(session.report.sent)
             .arg(session.report.conflictCopies.size())
             .arg(session.report.requests));
    co_return session.report;
}

}  // namespace calendar_sync

}  // namespace dayvane
