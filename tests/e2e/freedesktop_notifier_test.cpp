// The D-Bus notification client against a real dunst on a private session bus, against a
// capturing stand-in server (for the exact Notify arguments), and with no server at all.
#include "await.h"
#include "desktop_session.h"
#include "freedesktop_notifier.h"
#include "notification_capture.h"

#include <QDBusArgument>
#include <QTest>
#include <gtest/gtest.h>

namespace dayvane {

namespace {

// Fixed identifier "42". Subtitle, silent and actions keep their defaults. An empty appName lets a
// test check the fallback to the name given at set-up.
NotifierShowRequest request(QString title, QString body, QString appName = QStringLiteral("Dayvane")) {
    NotifierShowRequest r;
    r.identifier = QStringLiteral("42");
    r.title = std::move(title);
    r.body = std::move(body);
    r.appName = std::move(appName);
    return r;
}

TEST(FreedesktopNotifier, ShowsANotificationInDunstWithTitleAsSummaryAndTextAsBody) {
    test::DesktopSession session;
    // start() with default Options also starts dunst; an empty result means every part came up.
    ASSERT_EQ(session.start(), QString());
    FreedesktopNotifier notifier(session.connection());

    // With dunst owning the name, setup is expected to answer true and the server description to
    // name dunst.
    EXPECT_TRUE(test::awaitTask(notifier.setup(QStringLiteral("Dayvane"), QStringLiteral("requireCreate"))));
    EXPECT_TRUE(notifier.serverDescription().startsWith(QStringLiteral("dunst ")))
        << notifier.serverDescription().toStdString();
    test::awaitTask(notifier.show(request(QStringLiteral("9:05 AM"), QStringLiteral("Dentist, bring the card"))));

    QList<test::DesktopSession::ShownNotification> shown;
    // dunst may record the notification after show has returned, so its history is polled for up
    // to 10 seconds. The assignment inside the lambda keeps the non-empty list for the checks
    // below.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(shown = session.dunstHistory()).isEmpty(); }, 10000));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].summary, QStringLiteral("9:05 AM"));
    EXPECT_EQ(shown[0].body, QStringLiteral("Dentist, bring the card"));
    EXPECT_EQ(shown[0].appName, QStringLiteral("Dayvane"));
}

TEST(FreedesktopNotifier, NotifyCarriesAppNameSummaryBodyAndServerDefaults) {
    test::DesktopSession session;
    // Without dunst, the capture can take org.freedesktop.Notifications with no other owner
    // competing for it.
    ASSERT_EQ(session.start({.notificationServer = false}), QString());
    test::NotificationCapture server(session.busAddress());
    ASSERT_TRUE(server.isServing());
    FreedesktopNotifier notifier(session.connection());
    ASSERT_TRUE(test::awaitTask(notifier.setup(QStringLiteral("Dayvane"), QStringLiteral("requireCreate"))));

    // A request without an app name falls back to the one given at set-up.
    test::awaitTask(notifier.show(request(QStringLiteral("10:00 AM"), QStringLiteral("Stand-up"), QString())));

    // Exactly one Notify reached the capture. Its eight arguments are checked in order against the
    // signature asserted at the end.
    ASSERT_EQ(server.notifyCalls().size(), 1);
    const QList<QVariant> args = server.notifyCalls()[0].arguments();
    ASSERT_EQ(args.size(), 8);
    EXPECT_EQ(args[0].toString(), QStringLiteral("Dayvane"));
    EXPECT_EQ(args[1].toUInt(), 0u);  // replaces nothing
    EXPECT_EQ(args[2].toString(), QString());  // no icon
    EXPECT_EQ(args[3].toString(), QStringLiteral("10:00 AM"));
    EXPECT_EQ(args[4].toString(), QStringLiteral("Stand-up"));
    EXPECT_EQ(qdbus_cast<QStringList>(args[5]), QStringList());  // no actions
    EXPECT_TRUE(qdbus_cast<QVariantMap>(args[6]).isEmpty());    // no hints
    // -1 leaves expiry to the server, while 0 would ask that the notification never expire.
    EXPECT_EQ(args[7].toInt(), -1);                              // the server's default timeout
    EXPECT_EQ(server.notifyCalls()[0].signature(), QStringLiteral("susssasa{sv}i"));
}

TEST(FreedesktopNotifier, WithoutAServerSetupReportsFalseAndShowRaises) {
    test::DesktopSession session;
    ASSERT_EQ(session.start({.notificationServer = false}), QString());
    FreedesktopNotifier notifier(session.connection());

    // Nothing owns the notifications name on this bus, so setup answers false, the notifier stays
    // not ready, and show throws.
    EXPECT_FALSE(test::awaitTask(notifier.setup(QStringLiteral("Dayvane"), QStringLiteral("requireCreate"))));
    EXPECT_FALSE(notifier.isReady());
    EXPECT_THROW(test::awaitTask(notifier.show(request(QStringLiteral("9:05 AM"), QStringLiteral("x")))),
                 FreedesktopNotifierError);
}

TEST(FreedesktopNotifier, WithoutABusSetupReportsFalse) {
    // The socket path does not exist, so the connection fails and the notifier is given a
    // disconnected connection.
    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/dayvane-no-bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(nowhere.isConnected());
    FreedesktopNotifier notifier(nowhere);
    EXPECT_FALSE(test::awaitTask(notifier.setup(QStringLiteral("Dayvane"), QStringLiteral("requireCreate"))));
    // Removes the named connection so that a later connection under "no-bus" starts fresh.
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

TEST(FreedesktopNotifier, ShowRaisesWhenTheServerLeftAfterSetup) {
    test::DesktopSession session;
    ASSERT_EQ(session.start(), QString());
    FreedesktopNotifier notifier(session.connection());
    ASSERT_TRUE(test::awaitTask(notifier.setup(QStringLiteral("Dayvane"), QStringLiteral("requireCreate"))));

    // The server is stopped only after a successful setup, and the wait leaves the name unowned.
    // show then meets the bus error whose text contains ServiceUnknown.
    session.stopNotificationServer();
    try {
        test::awaitTask(notifier.show(request(QStringLiteral("9:05 AM"), QStringLiteral("x"))));
        // Reached only when show returned without throwing.
        FAIL() << "show succeeded without a server";
    } catch (const FreedesktopNotifierError& e) {
        EXPECT_NE(std::string(e.what()).find("ServiceUnknown"), std::string::npos) << e.what();
    }
}

}  // namespace

}  // namespace dayvane
