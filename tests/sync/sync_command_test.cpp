// `dayvane-ics sync` as a script uses it: exit code 0 and a summary, or 1 and one line that names
// what failed, with the calendar file as it was.
#include "ics_sandbox.h"
#include "radicale_server.h"

#include <gtest/gtest.h>

#include <functional>

namespace dayvane {
namespace {

// One event with a CRLF line ending on each line, imported before the failures so that every
// failed sync can be checked against it and the final good sync has exactly one local event to
// send.
const QByteArray kDentist =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//EN\r\nBEGIN:VEVENT\r\nUID:d@t\r\nDTSTAMP:20261201T000000Z\r\n"
    "DTSTART:20271224T090000\r\nSUMMARY:Dentist\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

TEST(SyncCommandTest, FailuresExitWithOneLineAndChangeNothing) {
    test::RadicaleServer server;
    const QUrl calendar = server.makeCalendar(QStringLiteral("cal"));
    // A second server speaking TLS; the program is expected to refuse its certificate, which gives
    // the certificate failure case.
    test::RadicaleServer secure{test::RadicaleServer::Options{true}};
    const QUrl secureCalendar = secure.makeCalendar(QStringLiteral("cal"));

    test::Sandbox here(server, calendar);
    // The event goes in on standard input; the import must succeed, or every later comparison
    // against `before` is meaningless.
    ASSERT_EQ(here.run(here.start({QStringLiteral("import"), QStringLiteral("-")}, kDentist)), 0);
    const QStringList before = here.contents();

    struct Case {
        const char* name;
        std::function<QProcess*()> start;
        QString line;  // the start of the one line on standard error
    };
    // "no account" first: a sync with --url keeps its address as the file's account.
    const std::vector<Case> cases{
        {"no account", [&] { return here.start({QStringLiteral("sync")}); },
         QStringLiteral("dayvane-ics: sync failed: No sync account is set up")},
        {"wrong password", [&] { return here.startSync(calendar, QStringLiteral("guess")); },
         QStringLiteral("dayvane-ics: sync failed: The server refused the password")},
        {"certificate", [&] { return here.startSync(secureCalendar, secure.password()); },
         QStringLiteral("dayvane-ics: sync failed: The server's certificate could not be verified")},
        {"half the options", [&] { return here.start({QStringLiteral("sync"), QStringLiteral("--url"), calendar.toString()}); },
         QStringLiteral("dayvane-ics: sync needs all of --url, --user and --password-stdin, or none of them")},
        {"server stopped", [&] { server.stop(); return here.startSync(calendar, server.password()); },
         QStringLiteral("dayvane-ics: sync failed: Could not reach the server")},
    };
    // All cases share one sandbox and one database, so each one must leave the file unchanged for
    // the next; the order matters because "server stopped" stops the shared server.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Sandbox::Outcome result = here.outcome(c.start());
        EXPECT_EQ(result.code, 1);
        EXPECT_TRUE(result.errors.startsWith(c.line)) << result.errors.toStdString();
        // Exactly one newline means one line of error output and no extra diagnostics.
        EXPECT_EQ(result.errors.count(QLatin1Char('\n')), 1) << result.errors.toStdString();
        // The right password must never be echoed, even in the cases that send it.
        EXPECT_FALSE(result.errors.contains(server.password()));
        EXPECT_EQ(here.contents(), before);
    }

    // Restarted after the "server stopped" case; the same address and storage come back, so a sync
    // with the right password now succeeds.
    server.start();
    const test::Sandbox::Outcome synced = here.outcome(here.startSync(calendar, server.password()));
    EXPECT_EQ(synced.code, 0) << synced.errors.toStdString();
    // "1 sent" shows the imported event was still unsent after all five failures.
    EXPECT_TRUE(synced.out.contains(QStringLiteral("Synced: 0 arrived, 0 removed, 1 sent"))) << synced.out.toStdString();
}

}  // namespace
}  // namespace dayvane
