// Two calendars kept equal through a real CalDAV server (Radicale): the store's own file ("here")
// and a second file ("there", another computer), each synced with calendar_sync::run.
#include "calendar_sync.h"
#include "capture_stdout.h"
#include "clock.h"
#include "database_helper.h"
#include "fresh_store.h"
#include "radicale_server.h"
#include "store_hooks.h"
#include "store_test_util.h"
#include "sync_account.h"
#include "sync_tables.h"

#include <QNetworkAccessManager>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace dayvane {
namespace {

using test::awaitFuture;
using test::awaitTask;

// The fixed "now" the FakeClock reports for every test here; the appointments the tests create lie
// a few days after it, except the one in the move test, which lies before it so that it is due to
// be moved on.
const LocalDateTime kNow = LocalDateTime::local(2026, 12, 17, 10, 0);

// Every appointment row of one file, ordered by id and turned into Appointment values; awaitFuture
// blocks until the query's future is ready, for at most its default timeout.
QList<Appointment> appointmentsIn(const std::shared_ptr<AppDatabase>& db) {
    QList<Appointment> appointments;
    for (const Row& row : awaitFuture(db->query(QStringLiteral("appointments"), {}, {}, QStringLiteral("id"))))
        appointments.append(Appointment::fromMap(row));
    return appointments;
}

// The own fields of every appointment, sorted, so two calendars compare as sets.
QStringList contents(const std::shared_ptr<AppDatabase>& db) {
    // One line per appointment with the date part of datum (the first ten characters of its ISO
    // text), the time, the text, the repeat code, the alarm flag and the lead time. The lead time
    // is printed as 0 when there is no alarm, so a leftover early value in an alarm-less row does
    // not make two files differ. Row ids are left out, since each file numbers its rows itself.
    QStringList out;
    for (const Appointment& a : appointmentsIn(db))
        out << QStringLiteral("%1 %2 %3 r%4 a%5/%6")
                   .arg(a.datum.toIso().left(10), wannText(a.wann), a.text)
                   .arg(a.repeats)
                   .arg(a.hasNotification)
                   .arg(a.hasNotification ? a.early : 0);
    // Sorting removes the effect of insertion order, so two files holding the same appointments
    // under different ids give equal lists.
    out.sort();
    return out;
}

// The first appointment, in id order, whose whole text equals `text`, or nullopt. The tests use it
// both to find a row's id in the other file, where ids differ, and as a presence check.
std::optional<Appointment> withText(const std::shared_ptr<AppDatabase>& db, const QString& text) {
    for (const Appointment& a : appointmentsIn(db))
        if (a.text == text) return a;
    return std::nullopt;
}

// Members are built in declaration order before SetUp runs and destroyed in reverse order. So the
// fake clock is installed before the fresh store exists, the row-move follower is in place before
// any sync, and the two database handles are released before the server and the store are torn
// down.
class CalendarSyncTest : public ::testing::Test {
protected:
    // Makes one calendar on the server, takes the store's own database as "here", and creates a
    // second file in a temporary folder as "there" with the same schema version and creation step,
    // so both sides start from the same empty schema.
    void SetUp() override {
        calendar_ = server_.makeCalendar(QStringLiteral("cal"));
        here_ = test::storeDatabase();
        there_ = awaitTask(databaseFactory().openDatabase(otherFolder_.filePath(QStringLiteral("dayvane.db")),
                                                           DatabaseHelper::kSchemaVersion, &DatabaseHelper::_createDB));
    }

    // The account both sides share: the same server, calendar and user. The password is passed to
    // sync separately, so that a test can try a wrong one without changing the account.
    SyncAccount account() const {
        SyncAccount a;
        a.serverUrl = server_.baseUrl();
        a.calendarUrl = calendar_;
        a.userName = server_.user();
        return a;
    }

    // Runs one full pass for one file and waits up to 60 seconds, well above the helpers' default,
    // since a pass can make several HTTP requests.
    SyncReport sync(const std::shared_ptr<AppDatabase>& db, const QString& password) {
        return awaitTask(calendar_sync::run(network_, db, account(), password), 60'000);
    }
    SyncReport sync(const std::shared_ptr<AppDatabase>& db) { return sync(db, server_.password()); }

    // Inserts the appointment's fields as a row and returns the id that insert reports; the id set
    // on `a` is only read by toMap.
    qint64 add(const std::shared_ptr<AppDatabase>& db, Appointment a) {
        Row row = a.toMap();
        return awaitFuture(db->insert(QStringLiteral("appointments"), row));
    }
    // Rewrites the text column of one row alone, the way a user edit would, leaving its date,
    // repeat and alarm columns as they are.
    void setText(const std::shared_ptr<AppDatabase>& db, qint64 id, const QString& text) {
        awaitFuture(db->update(QStringLiteral("appointments"), Row{{QStringLiteral("text"), text}},
                               QStringLiteral("id = ?"), {id}));
    }

    test::StdoutCapture lines_;
    FakeClock clock_{kNow};
    ScopedClock scopedClock_{&clock_};
    test::FreshStore store_;
    QTemporaryDir otherFolder_;
    // Installs sync_tables::followMove for the test's lifetime; the move test below relies on it
    // so that the sync link follows an appointment to its new row id.
    ScopedRowMoveFollower follower_{RowMoveFollower(&sync_tables::followMove)};
    test::RadicaleServer server_;
    QUrl calendar_;
    QNetworkAccessManager network_;
    std::shared_ptr<AppDatabase> here_;
    std::shared_ptr<AppDatabase> there_;
};

// Repeat code 3 with an alarm 15 minutes before the start, so a round trip has to carry both the
// repeat and the lead time.
Appointment weeklyWithAlarm() {
    Appointment a = test::appointmentAt(LocalDateTime::local(2026, 12, 22), 14, 30, QStringLiteral("Team call"), 3);
    a.hasNotification = true;
    a.early = 15;
    return a;
}

// Two appointments, one with a newline in its text, give two sent events and two server objects;
// the other file then receives both and holds the same contents. A later sync without changes on
// either side costs exactly one request, counted both in the report and on the server's own
// counter.
TEST_F(CalendarSyncTest, WhatIsMadeOnOneComputerArrivesOnTheOtherAndAQuietSyncIsOneRequest) {
    add(here_, weeklyWithAlarm());
    add(here_, test::appointmentAt(LocalDateTime::local(2026, 12, 24), 9, 0, QStringLiteral("Dentist\nbring the card")));

    const SyncReport sent = sync(here_);
    EXPECT_EQ(sent.sent, 2);
    EXPECT_EQ(server_.listEvents(calendar_).size(), 2);

    const SyncReport arrived = sync(there_);
    EXPECT_EQ(arrived.arrived.size(), 2);
    EXPECT_EQ(contents(there_), contents(here_));

    for (const auto& db : {here_, there_}) {
        const int before = server_.requestCount();
        const SyncReport quiet = sync(db);
        EXPECT_EQ(quiet.requests, 1);
        EXPECT_EQ(server_.requestCount() - before, 1);
        EXPECT_TRUE(quiet.arrived.isEmpty());
        EXPECT_EQ(quiet.sent, 0);
    }
}

// Both files edit the same appointment. Here syncs first, so the server holds "room 4"; there's
// sync finds its own edit out of date, keeps the server's version and stores its own text as a new
// appointment with " (conflict copy)" appended, which that same pass sends. After here syncs
// again, both files hold the same two appointments and the server two events.
TEST_F(CalendarSyncTest, AnEditOnBothSidesKeepsTheServersVersionAndTheOtherAsAConflictCopy) {
    const qint64 id = add(here_, weeklyWithAlarm());
    sync(here_);
    sync(there_);
    // The row gets a different id in the other file, so it is found there by its text.
    const qint64 thereId = *withText(there_, QStringLiteral("Team call"))->id;

    setText(here_, id, QStringLiteral("Team call, room 4"));
    setText(there_, thereId, QStringLiteral("Team call, room 7"));
    sync(here_);
    const SyncReport conflict = sync(there_);

    EXPECT_EQ(conflict.conflictCopies, QStringList{QStringLiteral("Team call, room 7")});
    EXPECT_TRUE(withText(there_, QStringLiteral("Team call, room 4")));
    EXPECT_TRUE(withText(there_, QStringLiteral("Team call, room 7 (conflict copy)")));
    sync(here_);
    EXPECT_EQ(contents(here_), contents(there_));
    EXPECT_EQ(appointmentsIn(here_).size(), 2);
    EXPECT_EQ(server_.listEvents(calendar_).size(), 2);
}

// A local removal reaches the other file as exactly one removed entry. Then the last object is
// deleted on the server directly, and one sync on each side empties both files.
TEST_F(CalendarSyncTest, DeletionsTravelBothWays) {
    const qint64 dentist = add(here_, test::appointmentAt(LocalDateTime::local(2026, 12, 24), 9, 0, QStringLiteral("Dentist")));
    add(here_, test::appointmentAt(LocalDateTime::local(2026, 12, 28), 18, 0, QStringLiteral("Choir")));
    sync(here_);
    sync(there_);

    awaitFuture(here_->remove(QStringLiteral("appointments"), QStringLiteral("id = ?"), {dentist}));
    sync(here_);
    const SyncReport gone = sync(there_);
    EXPECT_EQ(gone.removed.size(), 1);
    EXPECT_FALSE(withText(there_, QStringLiteral("Dentist")));

    // Another client deletes the last one on the server.
    const auto objects = server_.listEvents(calendar_);
    ASSERT_EQ(objects.size(), 1);
    // deleteEvent is given the last path segment of the object's href; dividing the status by 100
    // accepts any 2xx reply, such as 200 or 204.
    EXPECT_EQ(server_.deleteEvent(calendar_, objects.first().first.section(QLatin1Char('/'), -1)) / 100, 2);
    sync(here_);
    sync(there_);
    EXPECT_TRUE(appointmentsIn(here_).isEmpty());
    EXPECT_TRUE(appointmentsIn(there_).isEmpty());
}

// The weekly appointment starts before kNow, so tryReschedule moves it on and the moved
// appointment comes back under a new row id. Since the follower links the server object to the new
// id, the next sync sends nothing, costs one request and leaves the server's objects byte for byte
// as they were.
TEST_F(CalendarSyncTest, ThePassMovingARepeatingAppointmentOnSendsNothingAndTheLinkFollowsTheNewId) {
    Appointment weekly = test::appointmentAt(LocalDateTime::local(2026, 12, 3), 8, 0, QStringLiteral("Swimming"), 3);
    weekly.id = add(here_, weekly);
    sync(here_);
    const auto before = server_.listEvents(calendar_);

    const std::optional<Appointment> moved = awaitTask(DatabaseHelper::instance().tryReschedule(weekly, kNow));
    ASSERT_TRUE(moved);
    ASSERT_NE(moved->id, weekly.id);
    const SyncReport quiet = sync(here_);
    EXPECT_EQ(quiet.sent, 0);
    EXPECT_EQ(quiet.requests, 1);
    EXPECT_EQ(server_.listEvents(calendar_), before);

    // A real edit afterwards changes the same object on the server; no second one appears.
    setText(here_, *moved->id, QStringLiteral("Swimming, lane 2"));
    EXPECT_EQ(sync(here_).sent, 1);
    const auto after = server_.listEvents(calendar_);
    ASSERT_EQ(after.size(), 1);
    // Same href as before: the edit replaced the existing object instead of adding a second one.
    EXPECT_EQ(after.first().first, before.first().first);
    // iCalendar text escapes a comma as "\,", hence the backslash in the expected SUMMARY.
    EXPECT_TRUE(after.first().second.contains("SUMMARY:Swimming\\, lane 2"));
}

TEST_F(CalendarSyncTest, AnEventFromAnotherProgramEditedHereKeepsWhatDayvaneDoesNotShow) {
    // An event another program wrote, with properties the appointment does not show: location,
    // organizer, attendee, an X- property and a UTC start and end.
    const QByteArray rich =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another//Calendar//EN\r\nBEGIN:VEVENT\r\n"
        "UID:board-2026@example.org\r\nDTSTAMP:20261201T080000Z\r\nDTSTART:20261218T130000Z\r\n"
        "DTEND:20261218T150000Z\r\nSUMMARY:Board meeting\r\nDESCRIPTION:Agenda: budget\\, hiring\r\n"
        "LOCATION:Room 4\r\nORGANIZER;CN=Ann:mailto:ann@example.org\r\n"
        "ATTENDEE;CN=Bob;PARTSTAT=ACCEPTED:mailto:bob@example.org\r\n"
        "X-OTHER-PROGRAM-FLAG:keep me\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    ASSERT_EQ(server_.putEvent(calendar_, QStringLiteral("board.ics"), rich), 201);
    sync(here_);
    // On import, SUMMARY and DESCRIPTION join into one text separated by a newline, and the
    // escaped comma comes back unescaped.
    const std::optional<Appointment> board = withText(here_, QStringLiteral("Board meeting\nAgenda: budget, hiring"));
    ASSERT_TRUE(board);

    // Only the first line of the text changes, so only SUMMARY is expected to be rewritten.
    setText(here_, *board->id, QStringLiteral("Board meeting (moved to Friday)\nAgenda: budget, hiring"));
    EXPECT_EQ(sync(here_).sent, 1);

    const QByteArray stored = server_.listEvents(calendar_).first().second;
    EXPECT_TRUE(stored.contains("SUMMARY:Board meeting (moved to Friday)"));
    // Everything else, including the times and the UID, must be found unchanged in the stored
    // object; a failure prints the whole object.
    for (const char* kept : {"DESCRIPTION:Agenda: budget\\, hiring", "LOCATION:Room 4", "ORGANIZER;CN=Ann:mailto:ann@example.org",
                             "ATTENDEE;CN=Bob;PARTSTAT=ACCEPTED:mailto:bob@example.org", "X-OTHER-PROGRAM-FLAG:keep me",
                             "DTSTART:20261218T130000Z", "DTEND:20261218T150000Z", "UID:board-2026@example.org"})
        EXPECT_TRUE(stored.contains(kept)) << kept << "\n" << stored.toStdString();
}

TEST_F(CalendarSyncTest, FailuresAreNamedAndLeaveTheCalendarAsItWas) {
    add(here_, test::appointmentAt(LocalDateTime::local(2026, 12, 24), 9, 0, QStringLiteral("Dentist")));
    const QStringList before = contents(here_);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<QUrl()> address;
        QString password;
        SyncError::Kind kind;
        QString text;
    };
    // A second server with its option set to true, which serves a self-signed certificate; the
    // network manager is expected to reject it.
    test::RadicaleServer secure{test::RadicaleServer::Options{true}};
    const QUrl secureCalendar = secure.makeCalendar(QStringLiteral("cal"));
    // The cases run in order, and each arrange step runs just before its sync. "server stopped"
    // comes last because it stops the main server, which the first case still needs.
    const std::vector<Case> cases{
        {"wrong password", [] {}, [&] { return calendar_; }, QStringLiteral("not it"), SyncError::Kind::PasswordRefused,
         QStringLiteral("The server refused the password")},
        {"self-signed certificate", [] {}, [&] { return secureCalendar; }, secure.password(),
         SyncError::Kind::CertificateRejected, QStringLiteral("The server's certificate could not be verified")},
        {"plain http to another computer", [] {}, [] { return QUrl(QStringLiteral("http://calendar.example.org/alice/cal/")); },
         server_.password(), SyncError::Kind::InsecureAddress,
         QStringLiteral("Plain http:// is only allowed for this computer's own addresses; use https://")},
        {"server stopped", [&] { server_.stop(); }, [&] { return calendar_; }, server_.password(),
         SyncError::Kind::Unreachable, QStringLiteral("Could not reach the server")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        SyncAccount a = account();
        a.calendarUrl = c.address();
        try {
            awaitTask(calendar_sync::run(network_, here_, a, c.password), 60'000);
            ADD_FAILURE() << "no error";
        } catch (const SyncError& error) {
            EXPECT_EQ(error.kind(), c.kind);
            EXPECT_EQ(error.userText(), c.text);
        }
        // After every failure the appointments must be as they were before the loop, so a failed
        // pass leaves no partial change behind.
        EXPECT_EQ(contents(here_), before);
    }
    // The account's status keeps the text of the last failure, here the stopped server's; once the
    // server runs again, one good sync clears it and sends the Dentist appointment, giving one
    // server object.
    EXPECT_EQ(awaitTask(sync_account::status(here_)).lastError, QStringLiteral("Could not reach the server"));
    server_.start();
    sync(here_);
    EXPECT_TRUE(awaitTask(sync_account::status(here_)).lastError.isEmpty());
    EXPECT_EQ(server_.listEvents(calendar_).size(), 1);
}

TEST_F(CalendarSyncTest, DiscoveryFindsTheCalendarsForAppointments) {
    // A task list beside the calendar is not offered.
    const test::HttpResult tasks = server_.send(
        "MKCALENDAR", QUrl(server_.baseUrl().toString() + QStringLiteral("alice/tasks/")),
        "<?xml version=\"1.0\"?><C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\"><D:set><D:prop>"
        "<C:supported-calendar-component-set><C:comp name=\"VTODO\"/></C:supported-calendar-component-set>"
        "</D:prop></D:set></C:mkcalendar>",
        {{"Content-Type", "application/xml"}});
    ASSERT_EQ(tasks.status, 201);

    const QList<CalendarChoice> found =
        awaitTask(calendar_sync::discover(network_, server_.baseUrl(), server_.user(), server_.password()), 30'000);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().url, calendar_);
    EXPECT_EQ(found.first().displayName, QStringLiteral("cal"));

    // Discovery started at the calendar's own address finds that calendar too, instead of only
    // working from the server's base address.
    const QList<CalendarChoice> direct =
        awaitTask(calendar_sync::discover(network_, calendar_, server_.user(), server_.password()), 30'000);
    ASSERT_EQ(direct.size(), 1);
    EXPECT_EQ(direct.first().url, calendar_);

    EXPECT_THROW(awaitTask(calendar_sync::discover(network_, server_.baseUrl(), server_.user(), QStringLiteral("no"))),
                 SyncError);
}

// There's edit reaches the server first, while here edits the same appointment from the older
// version. Copying the newest sync-token from a fresh third file makes here's pull report nothing
// new, so here's PUT goes out against the old version and is refused with 412. Here then fetches
// the server's copy, keeps it and sends its own edit as a conflict copy.
TEST_F(CalendarSyncTest, AnEditSentAgainstAVersionTheServerNoLongerHasLosesNothing) {
    const qint64 id = add(here_, test::appointmentAt(LocalDateTime::local(2026, 12, 24), 9, 0, QStringLiteral("Dentist")));
    sync(here_);
    sync(there_);
    setText(there_, *withText(there_, QStringLiteral("Dentist"))->id, QStringLiteral("Dentist at 9:30"));
    sync(there_);
    // Here the server's change is not known yet when the edit goes out (as if it came in between
    // the pull and the push): the edit is sent against the version it was made from.
    setText(here_, id, QStringLiteral("Dentist, bring the card"));
    // The newest sync-token, from a third computer's first sync, makes here's pull see nothing.
    QTemporaryDir thirdFolder;
    const auto third = awaitTask(databaseFactory().openDatabase(thirdFolder.filePath(QStringLiteral("dayvane.db")),
                                                                DatabaseHelper::kSchemaVersion, &DatabaseHelper::_createDB));
    sync(third);
    // Reads the sync-token the third file's first sync stored in its syncAccount row.
    const QString token = awaitFuture(third->withConnection([](SQLite::Database& db) {
        return QString::fromStdString(db.execAndGet("SELECT syncToken FROM syncAccount").getString());
    }));
    // Writes that token into here's syncAccount, so here's next sync-collection request starts
    // from the server's newest state.
    awaitFuture(here_->withConnection([token](SQLite::Database& db) {
        SQLite::Statement update(db, "UPDATE syncAccount SET syncToken = ?");
        update.bind(1, token.toStdString());
        update.exec();
    }));
    const SyncReport report = sync(here_);
    EXPECT_EQ(report.requests, 4);  // sync-collection (nothing new), the PUT refused with 412, the GET of the server's copy, the copy's PUT
    EXPECT_EQ(report.conflictCopies, QStringList{QStringLiteral("Dentist, bring the card")});
    // The server's text replaces here's edit in the row itself, and here's own text survives only
    // as the copy.
    EXPECT_TRUE(withText(here_, QStringLiteral("Dentist at 9:30")));
    EXPECT_TRUE(withText(here_, QStringLiteral("Dentist, bring the card (conflict copy)")));
    sync(there_);
    EXPECT_EQ(contents(there_), contents(here_));
    EXPECT_EQ(server_.listEvents(calendar_).size(), 2);
}

// Lists every schema object's name and SQL from sqlite_master, plus the file's user_version,
// filtered by a WHERE condition the test passes in. Before any sync, no object's name or SQL
// mentions "sync"; the first sync adds its own tables, such as syncItems, and must leave every
// other object and the user_version exactly as they were.
TEST_F(CalendarSyncTest, AFileWithoutAnAccountHasNoSyncTablesAndSyncLeavesTheAppointmentsTableAsItIs) {
    add(here_, test::appointmentAt(LocalDateTime::local(2026, 12, 24), 9, 0, QStringLiteral("Dentist")));
    const auto schema = [this](const char* which) {
        return awaitFuture(here_->withConnection([which](SQLite::Database& db) {
            QStringList out;
            SQLite::Statement q(db, std::string("SELECT name || ': ' || sql FROM sqlite_master WHERE ") + which +
                                        " ORDER BY name");
            while (q.executeStep()) out << QString::fromStdString(q.getColumn(0).getString());
            out << QStringLiteral("user_version %1").arg(db.execAndGet("PRAGMA user_version").getInt());
            return out;
        }));
    };
    const QStringList withoutAccount = schema("1 = 1");
    EXPECT_FALSE(withoutAccount.join(QLatin1Char('\n')).contains(QStringLiteral("sync")));
    const QStringList appointments = schema("name NOT LIKE '%sync%'");

    sync(here_);
    EXPECT_EQ(schema("name NOT LIKE '%sync%'"), appointments);
    EXPECT_TRUE(schema("1 = 1").join(QLatin1Char('\n')).contains(QStringLiteral("syncItems")));
}

}  // namespace
}  // namespace dayvane
