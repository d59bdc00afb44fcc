// The sync tests' fixtures do what the sync tests rely on: a real Radicale that keeps, serves and
// refuses as a CalDAV server does, and a real keyring on a private bus.
#include "radicale_server.h"
#include "secret_service_session.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dayvane {

namespace {

using test::RadicaleServer;

// Builds a one-event calendar whose UID and SUMMARY are the only things that vary; the fixed
// DTSTAMP, DTSTART and DTEND keep every object valid and comparable.
QByteArray event(const QByteArray& uid, const QByteArray& summary) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Fixture test//EN\r\n"
           "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\n"
           "DTSTART:20260105T090000Z\r\nDTEND:20260105T100000Z\r\nSUMMARY:" + summary + "\r\n"
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

TEST(RadicaleServerTest, KeepsServesAndDeletesWhatAnotherClientPuts) {
    RadicaleServer server;
    const QUrl calendar = server.makeCalendar(QStringLiteral("work"));
    // Calendars are made under the fixture user's folder: "work" becomes base URL + "alice/work/".
    EXPECT_EQ(calendar, server.baseUrl().resolved(QUrl(QStringLiteral("alice/work/"))));
    // Depth 0 asks about the collection alone; its properties must carry the display name and list
    // VEVENT as the one supported component, with no VTODO.
    const QByteArray properties = server.send("PROPFIND", calendar, {}, {{"Depth", "0"}}).body;
    EXPECT_TRUE(properties.contains(">work</")) << properties.constData();
    EXPECT_TRUE(properties.contains("comp name=\"VEVENT\"")) << properties.constData();
    EXPECT_FALSE(properties.contains("comp name=\"VTODO\"")) << properties.constData();
    EXPECT_TRUE(server.listEvents(calendar).isEmpty());

    // Taken as a difference because makeCalendar and the PROPFIND above were already counted.
    const int before = server.requestCount();
    EXPECT_EQ(server.putEvent(calendar, QStringLiteral("one.ics"), event("uid-1", "Dentist")), 201);
    EXPECT_EQ(server.putEvent(calendar, QStringLiteral("two.ics"), event("uid-2", "Lunch")), 201);
    // Each putEvent costs exactly one HTTP request, so tests can count a client's requests through
    // this counter.
    EXPECT_EQ(server.requestCount() - before, 2);

    auto events = server.listEvents(calendar);
    ASSERT_EQ(events.size(), 2);
    // The list comes back in href order: one.ics before two.ics, which the index checks below
    // depend on.
    EXPECT_EQ(events[0].first, QStringLiteral("/alice/work/one.ics"));
    EXPECT_TRUE(events[0].second.contains("UID:uid-1")) << events[0].second.constData();
    EXPECT_TRUE(events[1].second.contains("SUMMARY:Lunch")) << events[1].second.constData();

    // Header names are compared in lower case because HTTP header names are case-insensitive and
    // the server's spelling of ETag is not fixed.
    const test::HttpResult got = server.send("GET", server.eventUrl(calendar, QStringLiteral("two.ics")));
    EXPECT_TRUE(std::any_of(got.headers.begin(), got.headers.end(),
                            [](const auto& header) { return header.first.toLower() == "etag"; }));

    EXPECT_EQ(server.deleteEvent(calendar, QStringLiteral("one.ics")), 200);
    events = server.listEvents(calendar);
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].first, QStringLiteral("/alice/work/two.ics"));
}

TEST(RadicaleServerTest, RefusesAWrongPasswordAndAnotherUsersCollection) {
    RadicaleServer server;
    const QUrl calendar = server.makeCalendar(QStringLiteral("home"));
    // 401 for a wrong password, 207 Multi-Status for the right one, and 403 for a collection of
    // another user even with valid credentials.
    EXPECT_EQ(server.send("PROPFIND", calendar, {}, {{"Depth", "0"}}, QStringLiteral("wrong")).status, 401);
    EXPECT_EQ(server.send("PROPFIND", calendar, {}, {{"Depth", "0"}}).status, 207);
    EXPECT_EQ(server.send("PROPFIND", server.baseUrl().resolved(QUrl(QStringLiteral("bob/"))), {}, {{"Depth", "0"}}).status,
              403);
}

TEST(RadicaleServerTest, StopsAndStartsAgainWithTheSameAddressAndStorage) {
    RadicaleServer server;
    const QUrl calendar = server.makeCalendar(QStringLiteral("cal"));
    ASSERT_EQ(server.putEvent(calendar, QStringLiteral("a.ics"), event("uid-a", "Kept")), 201);

    server.stop();
    EXPECT_FALSE(server.isRunning());
    const test::HttpResult refused = server.send("GET", server.eventUrl(calendar, QStringLiteral("a.ics")));
    // With nothing listening there is no HTTP response, so the status is 0 and only the network
    // error says why.
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.error, QNetworkReply::ConnectionRefusedError);

    // Restarting reuses the storage folder, so the object put before the stop is listed again.
    server.start();
    const auto events = server.listEvents(calendar);
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(events[0].second.contains("SUMMARY:Kept"));
}

TEST(RadicaleServerTest, TlsServerIsRefusedByAClientThatDoesNotTrustItsCertificate) {
    RadicaleServer server(RadicaleServer::Options{.tls = true});
    ASSERT_EQ(server.baseUrl().scheme(), QStringLiteral("https"));
    // The existing comment notes that the helpers trust the certificate; the manager below has no
    // such trust and no proxy, so any failure comes from the certificate itself.
    const QUrl calendar = server.makeCalendar(QStringLiteral("secure"));  // the helpers trust it
    ASSERT_EQ(server.putEvent(calendar, QStringLiteral("x.ics"), event("uid-x", "Over TLS")), 201);

    QNetworkAccessManager stranger;
    stranger.setProxy(QNetworkProxy::NoProxy);
    QNetworkReply* reply = stranger.get(QNetworkRequest(calendar));
    QSignalSpy sslErrors(reply, &QNetworkReply::sslErrors);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Up to 20 s for the TLS handshake to fail and the reply to finish.
    ASSERT_TRUE(finished.wait(20000));
    EXPECT_EQ(reply->error(), QNetworkReply::SslHandshakeFailedError) << reply->errorString().toStdString();
    // sslErrors is emitted once with the whole list; at least one entry must name the self-signed
    // certificate.
    ASSERT_EQ(sslErrors.size(), 1);
    const auto errors = sslErrors.first().first().value<QList<QSslError>>();
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                            [](const QSslError& e) { return e.error() == QSslError::SelfSignedCertificate; }));
    delete reply;
}

TEST(SecretServiceSessionTest, StoresAndFindsASecretThatNoFileHoldsInPlainText) {
    QTemporaryDir sandbox;
    ASSERT_TRUE(sandbox.isValid());
    // Saved before the session so the check after its scope can show the environment was put back.
    const QByteArray outerBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    {
        test::SecretServiceSession keyring(test::SecretServiceSession::Folders::below(sandbox.path()));
        // While the session lives, this process's session bus is the private one, so keyring
        // clients in the test reach it.
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), keyring.busAddress().toUtf8());

        const test::SecretAttributes attributes{{QStringLiteral("service"), QStringLiteral("dayvane-test")},
                                                {QStringLiteral("user"), QStringLiteral("alice")}};
        EXPECT_EQ(keyring.lookup(attributes), std::nullopt);
        keyring.store(QStringLiteral("Fixture"), attributes, "pass phrase 42");
        EXPECT_EQ(keyring.lookup(attributes), QByteArray("pass phrase 42"));
        // A lookup matches on attributes; a different attribute set finds nothing even though a
        // secret is stored.
        EXPECT_EQ(keyring.lookup({{QStringLiteral("service"), QStringLiteral("other")}}), std::nullopt);

        // The keyring file exists on disk under data/keyrings, yet no file holds the secret as
        // plain text.
        EXPECT_TRUE(QFile::exists(sandbox.filePath(QStringLiteral("data/keyrings/login.keyring"))));
        EXPECT_EQ(test::filesContaining(sandbox.path(), "pass phrase 42"), QStringList());
        // A planted plain-text copy shows that filesContaining really finds such a file, so its
        // empty result above is meaningful.
        QFile leak(sandbox.filePath(QStringLiteral("home/.config/app/.leak")));
        ASSERT_TRUE(QDir().mkpath(sandbox.filePath(QStringLiteral("home/.config/app"))));
        ASSERT_TRUE(leak.open(QIODevice::WriteOnly));
        leak.write("password=pass phrase 42\n");
        leak.close();
        EXPECT_EQ(test::filesContaining(sandbox.path(), "pass phrase 42"), QStringList{leak.fileName()});
    }
    EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), outerBus);
}

}  // namespace

}  // namespace dayvane
