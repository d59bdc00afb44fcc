// `dayvane-ics sync` killed (SIGKILL) at random moments while it syncs 1,000 events, then run
// again to the end: the calendar, the server and a second computer that syncs afresh hold the same
// events, once each.
#include "ics_sandbox.h"
#include "radicale_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace dayvane {
namespace {

constexpr int kOnServer = 900;  // made by another program
constexpr int kHere = 100;      // made here, not sent yet

QByteArray event(const QString& uid, int i, const QString& text) {
    const int month = 1 + i % 12;
    const int day = 1 + i % 28;
    return QStringLiteral("BEGIN:VEVENT\r\nUID:%1\r\nDTSTAMP:20261201T000000Z\r\n"
                          "DTSTART:2027%2%3T%4%5\r\nSUMMARY:%6\r\nEND:VEVENT\r\n")
        .arg(uid)
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(8 + i % 10, 2, 10, QLatin1Char('0'))
        .arg(QStringLiteral("%1").arg((i * 7) % 60, 2, 10, QLatin1Char('0')) + QStringLiteral("00"))
        .arg(text)
        .toUtf8();
}

QByteArray calendarOf(const QByteArray& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another//Calendar//EN\r\n" + events + "END:VCALENDAR\r\n";
}

TEST(SyncKillTest, ASyncKilledAtRandomMomentsEndsWithBothSidesEqualAndNothingDoubled) {
    test::RadicaleServer server;
    const QUrl calendar = server.makeCalendar(QStringLiteral("cal"));
    // Another program's events, written straight into the server's storage (each object a file).
    const QString folder = server.storageFolder() + QStringLiteral("/collection-root/alice/cal/");
    ASSERT_TRUE(QDir(folder).exists());
    for (int i = 0; i < kOnServer; ++i) {
        QFile file(folder + QStringLiteral("other-%1.ics").arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(calendarOf(event(QStringLiteral("other-%1@example.org").arg(i), i, QStringLiteral("Theirs %1").arg(i))));
    }

    test::Sandbox here(server, calendar);
    QByteArray mine;
    for (int i = 0; i < kHere; ++i) mine += event(QStringLiteral("mine-%1").arg(i), i, QStringLiteral("Mine %1").arg(i));
    ASSERT_EQ(here.run(here.start({QStringLiteral("import"), QStringLiteral("-")}, calendarOf(mine))), 0);

    QRandomGenerator random(20261217);
    int killed = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::unique_ptr<QProcess> sync(here.startSync());
        if (sync->waitForFinished(int(random.bounded(50, 2500)))) break;  // finished before its moment came
        sync->kill();
        sync->waitForFinished(30'000);
        ++killed;
    }
    EXPECT_GT(killed, 2);
    ASSERT_EQ(here.run(here.startSync()), 0);

    test::Sandbox there(server, calendar);
    ASSERT_EQ(there.run(there.startSync()), 0);

    const QStringList contents = here.contents();
    EXPECT_EQ(contents.size(), kOnServer + kHere);
    EXPECT_EQ(QSet<QString>(contents.begin(), contents.end()).size(), contents.size()) << "an appointment is doubled";
    EXPECT_EQ(there.contents(), contents);

    // The server: every event once, by UID.
    const auto objects = server.listEvents(calendar);
    std::set<QString> uids;
    static const QRegularExpression uidLine(QStringLiteral("\r?\nUID:([^\r\n]+)"));
    for (const auto& object : objects) {
        const auto match = uidLine.match(QString::fromUtf8(object.second));
        ASSERT_TRUE(match.hasMatch());
        EXPECT_TRUE(uids.insert(match.captured(1)).second) << "UID twice: " << match.captured(1).toStdString();
    }
    EXPECT_EQ(int(objects.size()), kOnServer + kHere);
}

}  // namespace
}  // namespace dayvane
