// The real program across a sleep and across midnight, on a private desktop with dunst. The wall
// clock is moved inside the running program with libfaketime's timestamp file; the monotonic
// clock (and so every event-loop timer) keeps real time, which is what a suspend looks like to a
// program. The wake comes from a stand-in login manager on a private system bus.
#include "await.h"
#include "color_schemes.h"
#include "database_helper.h"
#include "desktop_session.h"
#include "program_output.h"
#include "fresh_store.h"
#include "stand_in_login_manager.h"
#include "store_test_util.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace dayvane {

#ifndef DAYVANE_PROGRAM
#error "DAYVANE_PROGRAM must name the program under test"
#endif
#ifndef DAYVANE_FAKETIME_LIBRARY
#error "DAYVANE_FAKETIME_LIBRARY must name libfaketimeMT"
#endif

namespace {

const QString kTag = QStringLiteral("quenmoor.dayvane.alarmhelper");

class ProgramTimeEvents : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session_.start(), QString());
        clockFile_ = session_.home() + QStringLiteral("/faketime");
        setWallClockOffset(0);
    }
    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.terminate();
            if (!program_.waitForFinished(5000)) program_.kill();
            program_.waitForFinished(2000);
        }
    }

    // The program's wall clock runs `seconds` ahead of (or, negative, behind) the real one.
    void setWallClockOffset(qint64 seconds) {
        QFile file(clockFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((seconds < 0 ? QByteArray::number(seconds) : '+' + QByteArray::number(seconds)) + '\n');
    }

    void startProgram(const QString& systemBus) {
        QProcessEnvironment environment = session_.environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // a real window on the test's Xvfb
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(DAYVANE_FAKETIME_LIBRARY));
        environment.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clockFile_);
        environment.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(store_.workingDirectory());
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(QStringLiteral(DAYVANE_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
    }

    // Waits until the program has written `line` (or has ended).
    bool waitForLine(const QString& line, int timeoutMs) {
        return test::waitForOutputLine(program_, output_, line, timeoutMs);
    }

    qint64 insert(QDateTime at, const QString& text) {
        const QDate day = at.date();
        Appointment a = test::appointmentAt(LocalDateTime::local(day.year(), day.month(), day.day()),
                                            at.time().hour(), at.time().minute(), text);
        return test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
    }

    test::DesktopSession session_;
    test::FreshStore store_;  // the program runs in the same working directory, on the same file
    QProcess program_;
    QString clockFile_;
    QString output_;
};

TEST_F(ProgramTimeEvents, ReminderDueDuringASleepIsShownRightAfterTheWake) {
    test::StandInLoginManager login;
    ASSERT_EQ(login.start(), QString());

    // Two hours ahead, on a whole minute.
    QDateTime at = QDateTime::currentDateTime().addSecs(2 * 3600);
    at.setTime(QTime(at.time().hour(), at.time().minute()));
    const qint64 id = insert(at, QStringLiteral("Pick up the parcel"));

    startProgram(login.busAddress());
    ASSERT_TRUE(waitForLine(kTag + QStringLiteral(": Windows timer scheduled for %1").arg(id), 20000)) << output_.toStdString();
    ASSERT_TRUE(waitForLine(QStringLiteral("Found and scheduled 1 alarms"), 5000));
    ASSERT_TRUE(login.waitForListener(10000)) << "the program never looked for the login manager";
    EXPECT_FALSE(output_.contains(QStringLiteral("Resume detection is off")));

    // The machine sleeps; when it wakes, its wall clock stands ten seconds before the reminder.
    ASSERT_TRUE(login.prepareForSleep(true));
    setWallClockOffset(QDateTime::currentDateTime().secsTo(at) - 10);
    QElapsedTimer sinceWake;
    sinceWake.start();
    ASSERT_TRUE(login.prepareForSleep(false));

    const QString shown = kTag + QStringLiteral(": Windows notification shown for %1").arg(id);
    ASSERT_TRUE(waitForLine(shown, 30000)) << output_.toStdString();
    EXPECT_LT(sinceWake.elapsed(), 20000);  // ten seconds, give or take; not two hours
    EXPECT_EQ(output_.count(shown), 1);

    QList<test::DesktopSession::ShownNotification> history;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !(history = session_.dunstHistory()).isEmpty(); }, 10000));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].body, QStringLiteral("Pick up the parcel"));
    EXPECT_EQ(history[0].summary, QLocale::c().toString(at.time(), QStringLiteral("h:mm AP")));
}

// Mean x of the pixels in today's highlight colour, or -1 when there are too few.
double todayCentre(const QImage& image) {
    const QRgb want = PinkColors().todayHighlight;
    qint64 sum = 0, n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(want)) <= 3 && std::abs(qGreen(p) - qGreen(want)) <= 3 &&
                std::abs(qBlue(p) - qBlue(want)) <= 3) {
                sum += x;
                ++n;
            }
        }
    return n > 200 ? double(sum) / n : -1;
}

TEST_F(ProgramTimeEvents, MidnightMovesTodayOnAndArmsWhatEnteredTheTwoDays) {
    // Monday 4 May 2026, 23:59:35 on the program's clock; the reminder on Thursday at 00:00 is
    // 48 h and 25 s ahead at start, so only the pass after midnight arms it.
    const QDateTime fakeStart(QDate(2026, 5, 4), QTime(23, 59, 35));
    setWallClockOffset(QDateTime::currentDateTime().secsTo(fakeStart));
    const qint64 id = insert(QDateTime(QDate(2026, 5, 7), QTime(0, 0)), QStringLiteral("Early train"));

    // No system bus at all: resume detection is off, the rest works.
    startProgram(QStringLiteral("unix:path=") + session_.home() + QStringLiteral("/no-such-bus"));
    ASSERT_TRUE(waitForLine(QStringLiteral("Found and scheduled 0 alarms for the next 2 days"), 20000))
        << output_.toStdString();
    ASSERT_TRUE(waitForLine(kTag + QStringLiteral(": Resume detection is off (no system bus)"), 5000));

    QString window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window = session_.findVisibleWindow(QStringLiteral("^Dayvane$"));
            return !window.isEmpty();
        },
        15000));
    session_.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), window, QStringLiteral("0"), QStringLiteral("0")});
    const QString shot = session_.home() + QStringLiteral("/shot.png");
    auto centre = [&] {
        session_.run(QStringLiteral("import"), {QStringLiteral("-window"), window, shot});
        return todayCentre(QImage(shot).convertToFormat(QImage::Format_RGB32));
    };
    double monday = -1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (monday = centre()) >= 0; }, 10000));
    output_ += QString::fromLocal8Bit(program_.readAllStandardOutput());
    ASSERT_EQ(output_.count(QStringLiteral("Processing past repeats")), 1) << "the screenshot came after midnight";

    // Midnight: the pass runs again, with its usual lines, and arms Thursday 00:00.
    const QString scheduled = kTag + QStringLiteral(": Scheduling alarm %1 for 2026-05-07 00:00:00.000 with early offset 0").arg(id);
    ASSERT_TRUE(waitForLine(scheduled, 45000)) << output_.toStdString();
    ASSERT_TRUE(waitForLine(QStringLiteral("Found and scheduled 1 alarms for the next 2 days"), 5000));
    EXPECT_EQ(output_.count(QStringLiteral("Processing past repeats and scheduling alarms for next 2 days")), 2);

    // Today's highlight moves one cell to the right, from Monday to Tuesday.
    double tuesday = -1;
    const double cell = QImage(shot).width() / 7.0;
    EXPECT_TRUE(QTest::qWaitFor([&] { tuesday = centre(); return tuesday > monday + cell / 2; }, 10000))
        << "Monday at x=" << monday << ", after midnight at x=" << tuesday;
    EXPECT_NEAR(tuesday - monday, cell, cell / 4);
}

}  // namespace

}  // namespace dayvane
