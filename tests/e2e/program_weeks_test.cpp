// The real program over weeks of its wall clock, in a zone that leaves daylight-saving time in the
// middle (Europe/Berlin, Sunday 25 October 2026, 03:00 back to 02:00): started every morning with
// some days away, and left running across several midnights. Repeating appointments must come
// back on their own weekday at their own local time, be armed once per pass while they are within
// 48 hours, and reach the desktop as notifications.
//
// The wall clock is moved with libfaketime's timestamp file (an offset to the real clock); the
// monotonic clock, and so every event-loop timer, keeps real time. Notifications go to a capturing
// notification server on the test's private session bus; wakes come from a stand-in login manager.
// Where each appointment is due is worked out here from the calendar (QDate steps, QTimeZone),
// not with the program's own code.
#include "appointment.h"
#include "await.h"
#include "database_helper.h"
#include "desktop_session.h"
#include "fresh_store.h"
#include "notification_capture.h"
#include "stand_in_login_manager.h"
#include "store_test_util.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

namespace dayvane {

#ifndef DAYVANE_PROGRAM
#error "DAYVANE_PROGRAM must name the program under test"
#endif
#ifndef DAYVANE_FAKETIME_LIBRARY
#error "DAYVANE_FAKETIME_LIBRARY must name libfaketimeMT"
#endif

namespace {

const char kZone[] = "Europe/Berlin";
const QRegularExpression kScheduledLine(
    QStringLiteral("quenmoor\\.dayvane\\.alarmhelper: Scheduling alarm (\\d+) for "
                   "(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}) with early offset (-?\\d+)"));
const QRegularExpression kTimerLine(
    QStringLiteral("quenmoor\\.dayvane\\.alarmhelper: Windows timer scheduled for (\\d+) in (-?\\d+)s"));
const QRegularExpression kFoundLine(
    QStringLiteral("quenmoor\\.dayvane\\.alarmhelper: Found and scheduled (\\d+) alarms for the next 2 days\\n"));

QTimeZone zone() { return QTimeZone(QByteArray(kZone)); }

QDateTime berlin(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), zone());
}

QString fireText(const QDateTime& t) { return t.toTimeZone(zone()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")); }

QString readable(const QDateTime& t) { return t.toTimeZone(zone()).toString(QStringLiteral("ddd d MMM HH:mm:ss t")); }

// The test process reads and writes local date-times in the program's zone while it lives.
class ScopedLocalZone {
public:
    explicit ScopedLocalZone(const char* name) {
        if (const char* previous = std::getenv("TZ")) previous_ = previous;
        setenv("TZ", name, 1);
        tzset();
    }
    ~ScopedLocalZone() {
        if (previous_) setenv("TZ", previous_->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    ScopedLocalZone(const ScopedLocalZone&) = delete;
    ScopedLocalZone& operator=(const ScopedLocalZone&) = delete;

private:
    std::optional<std::string> previous_;
};

// How a stored appointment comes back, and the repeat code the store keeps for it.
enum class Pattern { Once, Daily, Weekdays, Weekly, EveryOtherWeek };

qint64 repeatCode(Pattern pattern) {
    switch (pattern) {
        case Pattern::Once: return 0;
        case Pattern::Daily: return 1;
        case Pattern::Weekdays: return 2;
        case Pattern::Weekly: return 3;
        case Pattern::EveryOtherWeek: return 4;
    }
    return 0;
}

struct Stored {
    QString text;
    Pattern pattern;
    QDate first;  // the day written into the store before the first start
    QTime at;
    int early;    // minutes
};

// Written weeks before the first morning (the stand-up 42 days, the vitamins 41), so the first
// start has to move them far. Fire times differ from one another, so a "Scheduling alarm" line
// names its appointment by its fire time.
const QList<Stored>& storedAppointments() {
    static const QList<Stored> appointments = {
        {QStringLiteral("Vitamins"), Pattern::Daily, QDate(2026, 9, 8), QTime(9, 0), 0},
        {QStringLiteral("Lunch walk"), Pattern::Weekdays, QDate(2026, 10, 16), QTime(12, 0), 5},
        {QStringLiteral("Team stand-up"), Pattern::Weekly, QDate(2026, 9, 7), QTime(8, 30), 15},
        {QStringLiteral("Choir"), Pattern::EveryOtherWeek, QDate(2026, 9, 16), QTime(18, 0), 30},
        {QStringLiteral("Dentist"), Pattern::Once, QDate(2026, 10, 22), QTime(10, 30), 45},
    };
    return appointments;
}

bool occursOn(const Stored& a, QDate day) {
    const qint64 since = a.first.daysTo(day);
    if (since < 0) return false;
    switch (a.pattern) {
        case Pattern::Once: return since == 0;
        case Pattern::Daily: return true;
        case Pattern::Weekdays: return day.dayOfWeek() <= 5;
        case Pattern::Weekly: return since % 7 == 0;
        case Pattern::EveryOtherWeek: return since % 14 == 0;
    }
    return false;
}

// The first occurrence at or after `now`; none for a one-off that has passed.
std::optional<QDateTime> nextOccurrence(const Stored& a, const QDateTime& now) {
    const QDate last = now.toTimeZone(zone()).date().addDays(60);
    for (QDate day = a.first; day <= last; day = day.addDays(1)) {
        if (!occursOn(a, day)) continue;
        const QDateTime t(day, a.at, zone());
        if (t >= now) return t;
    }
    return std::nullopt;
}

// One appointment whose next occurrence is within 48 hours of a pass.
struct Due {
    QString text;
    QDateTime at;
    QDateTime fire;
    int early = 0;
    bool late = false;  // its fire time has passed, the appointment has not
    QString title() const { return QLocale::c().toString(at.toTimeZone(zone()).time(), QStringLiteral("h:mm AP")); }
    QString name() const { return text + QStringLiteral(" on ") + readable(at); }
    bool operator==(const Due&) const = default;
};

QList<Due> dueAt(const QDateTime& now) {
    QList<Due> due;
    for (const Stored& a : storedAppointments()) {
        const std::optional<QDateTime> at = nextOccurrence(a, now);
        if (!at || *at >= now.addSecs(48 * 3600)) continue;
        const QDateTime fire = at->addSecs(-60 * a.early);
        due.append({a.text, *at, fire, a.early, fire < now});
    }
    return due;
}

// One reminder pass as the program's lines show it.
struct Pass {
    QDateTime earliest, latest;  // the pass's "now" lies between
    struct Armed {
        qint64 id = 0;
        QString fireText;
        int early = 0;
    };
    QList<Armed> armed;
    QMultiHash<qint64, qint64> timerSeconds;  // by id
    int found = -1;
    QString lines;
};

struct Shown {
    QString title;
    QString body;
    QDateTime at;  // the program's wall clock when it arrived
};

class ProgramWeeks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(session_.start({.notificationServer = false}), QString());
        capture_ = std::make_unique<test::NotificationCapture>(session_.busAddress());
        ASSERT_TRUE(capture_->isServing());
        capture_->onNotify = [this](const QDBusMessage& message) {
            const QList<QVariant> args = message.arguments();
            // The summary of reminders missed between two mornings has its own test.
            if (args.value(3).toString().endsWith(QStringLiteral(" while Dayvane was closed"))) return;
            shown_.append({args.value(3).toString(), args.value(4).toString(), wallClock()});
        };
        clockFile_ = session_.home() + QStringLiteral("/faketime");
        for (const Stored& s : storedAppointments()) {
            Appointment a = test::appointmentAt(LocalDateTime::local(s.first.year(), s.first.month(), s.first.day()),
                                                s.at.hour(), s.at.minute(), s.text, repeatCode(s.pattern));
            a.early = s.early;
            a.hasNotification = true;
            test::awaitTask(DatabaseHelper::instance().insertAppointment(a));
        }
        DatabaseHelper::instance().close();  // the program alone has the file while it runs
    }

    void TearDown() override {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    // The program's wall clock from now on reads `at`, or up to a second later, and runs on.
    void setWallClock(const QDateTime& at) {
        offsetSeconds_ = qint64(std::ceil(QDateTime::currentDateTimeUtc().msecsTo(at) / 1000.0));
        QFile file(clockFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((offsetSeconds_ < 0 ? QByteArray::number(offsetSeconds_) : '+' + QByteArray::number(offsetSeconds_)) +
                   '\n');
    }
    QDateTime wallClock() const {
        return QDateTime::currentDateTimeUtc().addSecs(offsetSeconds_).toTimeZone(zone());
    }

    void startProgram(const QString& systemBus) {
        QProcessEnvironment environment = session_.environment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));  // a real window on the test's Xvfb
        environment.insert(QStringLiteral("TZ"), QString::fromLatin1(kZone));
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus);
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(DAYVANE_FAKETIME_LIBRARY));
        environment.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clockFile_);
        environment.insert(QStringLiteral("FAKETIME_NO_CACHE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        output_.clear();
        consumed_ = 0;
        program_.setProcessEnvironment(environment);
        program_.setWorkingDirectory(store_.workingDirectory());
        program_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program_.start(QStringLiteral(DAYVANE_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted(10000));
    }

    // Ends the program the way a logout does; it must exit cleanly. No notification may have come
    // that the test did not wait for.
    void quitProgram() {
        readOutput();
        program_.terminate();
        const bool finished = program_.waitForFinished(10000);
        EXPECT_TRUE(finished && program_.exitStatus() == QProcess::NormalExit && program_.exitCode() == 0)
            << "exit code " << program_.exitCode();
        if (!finished) {
            program_.kill();
            program_.waitForFinished(5000);
        }
        expectNoFurtherNotifications();
    }

    void readOutput() { output_ += QString::fromLocal8Bit(program_.readAllStandardOutput()); }

    // Waits for the first pass that starts at or after `from` on the program's clock and returns
    // its lines. Lines read while the clock was still before `from` belong to earlier passes.
    std::optional<Pass> waitForPass(const QDateTime& from, int timeoutMs) {
        qsizetype startsAt = consumed_;
        QRegularExpressionMatch found;
        const bool ended = QTest::qWaitFor(
            [&] {
                readOutput();
                if (wallClock() < from) {
                    startsAt = output_.size();
                    return false;
                }
                found = kFoundLine.match(output_, startsAt);
                return found.hasMatch() || program_.state() == QProcess::NotRunning;
            },
            timeoutMs);
        if (!ended || !found.hasMatch()) return std::nullopt;
        Pass pass;
        pass.earliest = from;
        pass.latest = wallClock();
        pass.lines = output_.mid(startsAt, found.capturedEnd() - startsAt);
        pass.found = found.captured(1).toInt();
        consumed_ = found.capturedEnd();
        for (auto it = kScheduledLine.globalMatch(pass.lines); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pass.armed.append({m.captured(1).toLongLong(), m.captured(2), m.captured(3).toInt()});
        }
        for (auto it = kTimerLine.globalMatch(pass.lines); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pass.timerSeconds.insert(m.captured(1).toLongLong(), m.captured(2).toLongLong());
        }
        return pass;
    }

    // Every appointment due within 48 hours of the pass is armed exactly once, at its own fire
    // time, with a timer that runs until then; nothing else is armed. A late one (fire time
    // passed, appointment ahead) may be named once, and is checked by its notification.
    void expectArmedOnce(const Pass& pass) {
        SCOPED_TRACE("pass between " + readable(pass.earliest).toStdString() + " and " +
                     readable(pass.latest).toStdString());
        const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        expectArmedOnceIn(pass);
        if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() != failuresBefore)
            ADD_FAILURE() << "the pass's output:\n" << pass.lines.toStdString();
    }

    void expectArmedOnceIn(const Pass& pass) {
        const QList<Due> due = dueAt(pass.earliest);
        ASSERT_TRUE(due == dueAt(pass.latest)) << "the pass ran too far from the planned time to tell what is due";
        int onTime = 0;
        for (const Due& d : due) {
            SCOPED_TRACE(d.name().toStdString());
            QList<Pass::Armed> matching;
            for (const Pass::Armed& a : pass.armed)
                if (a.fireText == fireText(d.fire)) matching.append(a);
            if (d.late) {
                EXPECT_LE(matching.size(), 1);
                continue;
            }
            ++onTime;
            EXPECT_EQ(matching.size(), 1) << "times armed for " << fireText(d.fire).toStdString();
            if (matching.size() != 1) continue;
            EXPECT_EQ(matching[0].early, d.early);
            const QList<qint64> seconds = pass.timerSeconds.values(matching[0].id);
            EXPECT_EQ(seconds.size(), 1) << "timer lines for id " << matching[0].id;
            if (seconds.size() != 1) continue;
            EXPECT_GE(seconds[0], pass.latest.secsTo(d.fire) - 1);
            EXPECT_LE(seconds[0], pass.earliest.secsTo(d.fire) + 1);
        }
        for (const Pass::Armed& a : pass.armed) {
            const bool expected = std::any_of(due.begin(), due.end(), [&](const Due& d) { return fireText(d.fire) == a.fireText; });
            EXPECT_TRUE(expected) << "armed " << a.id << " for " << a.fireText.toStdString()
                                  << ", which is no occurrence due within 48 hours";
        }
        const bool anyLate = std::any_of(due.begin(), due.end(), [](const Due& d) { return d.late; });
        if (!anyLate) {
            EXPECT_EQ(pass.found, onTime);
        }
    }

    // Waits until each of `wanted` has arrived, once, and nothing else since the last check; none
    // arrives before its fire time on the program's clock.
    void expectNotifications(const QList<Due>& wanted, int timeoutMs) {
        auto arrived = [&](const Due& d) {
            return std::count_if(shown_.begin() + seen_, shown_.end(),
                                 [&](const Shown& s) { return s.title == d.title() && s.body == d.text; });
        };
        const bool all = QTest::qWaitFor(
            [&] {
                readOutput();
                return std::all_of(wanted.begin(), wanted.end(), [&](const Due& d) { return arrived(d) > 0; }) ||
                       program_.state() == QProcess::NotRunning;
            },
            timeoutMs);
        for (const Due& d : wanted) {
            SCOPED_TRACE(d.name().toStdString());
            EXPECT_EQ(arrived(d), 1);
            for (qsizetype i = seen_; i < shown_.size(); ++i) {
                if (shown_[i].body == d.text) {
                    EXPECT_TRUE(shown_[i].at >= d.fire) << "shown at " << readable(shown_[i].at).toStdString()
                                                        << ", before its fire time " << readable(d.fire).toStdString();
                }
            }
        }
        for (qsizetype i = seen_; i < shown_.size(); ++i) {
            const bool expected = std::any_of(wanted.begin(), wanted.end(), [&](const Due& d) {
                return shown_[i].title == d.title() && shown_[i].body == d.text;
            });
            EXPECT_TRUE(expected) << "unexpected notification \"" << shown_[i].title.toStdString() << "\" \""
                                  << shown_[i].body.toStdString() << "\" at " << readable(shown_[i].at).toStdString();
        }
        seen_ = shown_.size();
        ASSERT_TRUE(all) << "not every reminder arrived; the program's output:\n" << output_.toStdString();
    }

    void expectNoFurtherNotifications() {
        QCoreApplication::processEvents();  // what the bus has already delivered
        expectNotifications({}, 0);
    }

    // After a pass at `passTime` the store holds each repeating appointment once, at its first
    // occurrence at or after that time, and each one-off that has passed as done.
    void expectStored(const QDateTime& passTime) {
        const QList<Row> rows = test::allAppointmentRows();
        DatabaseHelper::instance().close();
        for (const Stored& s : storedAppointments()) {
            SCOPED_TRACE(s.text.toStdString());
            QList<Appointment> found;
            for (const Row& row : rows) {
                Appointment a = Appointment::fromMap(row);
                if (a.text == s.text) found.append(a);
            }
            ASSERT_EQ(found.size(), 1);
            const QDateTime stored = QDateTime::fromMSecsSinceEpoch(
                found[0].appointmentTime().microsecondsSinceEpoch() / 1000, zone());
            if (s.pattern == Pattern::Once) {
                EXPECT_EQ(readable(stored).toStdString(), readable(QDateTime(s.first, s.at, zone())).toStdString());
                EXPECT_EQ(found[0].done, stored < passTime ? 1 : 0);
            } else {
                const std::optional<QDateTime> next = nextOccurrence(s, passTime);
                ASSERT_TRUE(next);
                EXPECT_EQ(readable(stored).toStdString(), readable(*next).toStdString());
                EXPECT_EQ(found[0].done, 0);
            }
        }
    }

    ScopedLocalZone zone_{kZone};
    test::DesktopSession session_;
    std::unique_ptr<test::NotificationCapture> capture_;
    test::FreshStore store_;  // the program runs in the same working directory, on the same file
    QProcess program_;
    QString clockFile_;
    qint64 offsetSeconds_ = 0;
    QString output_;
    qsizetype consumed_ = 0;  // output_ up to here belongs to passes already read
    QList<Shown> shown_;
    qsizetype seen_ = 0;      // shown_ up to here has been checked
};

// The notifications due from a pass at `now` within the next `withinSeconds`: late ones at once,
// the others when their timers run out.
QList<Due> dueSoon(const QDateTime& now, int withinSeconds) {
    QList<Due> soon;
    for (const Due& d : dueAt(now))
        if (d.late || now.secsTo(d.fire) <= withinSeconds) soon.append(d);
    return soon;
}

struct Morning {
    const char* name;
    QDateTime start;
};

TEST_F(ProgramWeeks, StartedEveryMorningForTwoWeeksArmsEachRepeatOnItsOwnDayAndTime) {
    // Every morning at 07:00, except: Wednesday 28 October the program is started 20 s before the
    // choir's reminder, Monday 2 November 5 minutes after the stand-up's reminder time (and before
    // the stand-up); from Thursday 29 October to Sunday 1 November it is not started at all.
    const Morning mornings[] = {
        {"Mon 19 Oct, weeks after the last start", berlin(2026, 10, 19, 7, 0)},
        {"Tue 20 Oct", berlin(2026, 10, 20, 7, 0)},
        {"Wed 21 Oct", berlin(2026, 10, 21, 7, 0)},
        {"Thu 22 Oct, the dentist's day", berlin(2026, 10, 22, 7, 0)},
        {"Fri 23 Oct, the dentist's day passed", berlin(2026, 10, 23, 7, 0)},
        {"Sat 24 Oct", berlin(2026, 10, 24, 7, 0)},
        {"Sun 25 Oct, clocks went back at 03:00", berlin(2026, 10, 25, 7, 0)},
        {"Mon 26 Oct, first Monday on winter time", berlin(2026, 10, 26, 7, 0)},
        {"Tue 27 Oct", berlin(2026, 10, 27, 7, 0)},
        {"Wed 28 Oct, started before the choir's reminder", berlin(2026, 10, 28, 17, 29, 40)},
        {"Mon 2 Nov, back after four days, stand-up reminder missed", berlin(2026, 11, 2, 8, 20)},
        {"Tue 3 Nov", berlin(2026, 11, 3, 7, 0)},
        {"Wed 4 Nov, not the choir's week", berlin(2026, 11, 4, 7, 0)},
    };
    for (const Morning& morning : mornings) {
        SCOPED_TRACE(morning.name);
        setWallClock(morning.start);
        startProgram(QStringLiteral("unix:path=") + session_.home() + QStringLiteral("/no-system-bus"));
        const std::optional<Pass> pass = waitForPass(morning.start, 30000);
        ASSERT_TRUE(pass) << "no reminder pass; the program's output:\n" << output_.toStdString();
        expectArmedOnce(*pass);
        const QList<Due> soon = dueSoon(pass->earliest, 60);
        if (!soon.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(expectNotifications(soon, 60000));
        }
        ASSERT_NO_FATAL_FAILURE(quitProgram());
        expectStored(pass->earliest);
    }
}

TEST_F(ProgramWeeks, LeftRunningAcrossMidnightsArmsEachDayAndNotifies) {
    test::StandInLoginManager login;
    ASSERT_EQ(login.start(), QString());

    // Saturday 24 October, shortly before midnight; the night to Sunday has the change to winter
    // time.
    const QDateTime start = berlin(2026, 10, 24, 23, 59, 45);
    setWallClock(start);
    startProgram(login.busAddress());
    std::optional<Pass> pass = waitForPass(start, 30000);
    ASSERT_TRUE(pass) << "no reminder pass at start; the program's output:\n" << output_.toStdString();
    ASSERT_TRUE(pass->latest < berlin(2026, 10, 25, 0, 0))
        << "the program took until " << readable(pass->latest).toStdString() << " to start";
    expectArmedOnce(*pass);
    ASSERT_TRUE(login.waitForListener(10000)) << "the program never looked for the login manager";

    // The machine sleeps and wakes with the wall clock at `at`.
    auto wakeAt = [&](const QDateTime& at) {
        expectNoFurtherNotifications();
        ASSERT_TRUE(login.prepareForSleep(true));
        setWallClock(at);
        ASSERT_TRUE(login.prepareForSleep(false));
    };
    // After each wake (the first midnight comes with the program just left running) either the
    // next midnight's pass is checked, or every reminder due within 30 s of the wake must arrive.
    enum class Then { MidnightPass, Reminders };
    struct Visit {
        const char* name;
        QDateTime wake;  // none: no wake, the program runs on from its start
        Then then;
    };
    const Visit visits[] = {
        {"midnight to Sun 25 Oct, the running start's day roll", QDateTime(), Then::MidnightPass},
        {"Sun 25 Oct, vitamins after the change to winter time", berlin(2026, 10, 25, 8, 59, 47), Then::Reminders},
        {"midnight to Mon 26 Oct", berlin(2026, 10, 25, 23, 59, 56), Then::MidnightPass},
        {"Mon 26 Oct, woken after the stand-up's reminder time", berlin(2026, 10, 26, 8, 20), Then::Reminders},
        {"Mon 26 Oct, vitamins", berlin(2026, 10, 26, 8, 59, 47), Then::Reminders},
        {"Mon 26 Oct, woken after the lunch walk's reminder time", berlin(2026, 10, 26, 11, 57), Then::Reminders},
        {"midnight to Tue 27 Oct", berlin(2026, 10, 26, 23, 59, 56), Then::MidnightPass},
        {"Tue 27 Oct, vitamins", berlin(2026, 10, 27, 8, 59, 47), Then::Reminders},
    };
    for (const Visit& visit : visits) {
        SCOPED_TRACE(visit.name);
        if (visit.wake.isValid()) {
            ASSERT_NO_FATAL_FAILURE(wakeAt(visit.wake));
        }
        const QDateTime from = visit.wake.isValid() ? visit.wake : start;
        if (visit.then == Then::MidnightPass) {
            const QDateTime midnight(from.date().addDays(1), QTime(0, 0), zone());
            pass = waitForPass(midnight, 40000);
            ASSERT_TRUE(pass) << "no reminder pass after midnight; the program's output:\n" << output_.toStdString();
            expectArmedOnce(*pass);
        } else {
            const QList<Due> soon = dueSoon(from, 30);
            ASSERT_FALSE(soon.isEmpty());
            ASSERT_NO_FATAL_FAILURE(expectNotifications(soon, 45000));
        }
    }
    quitProgram();
}

}  // namespace

}  // namespace dayvane
