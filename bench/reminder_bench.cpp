// Reminder benchmark on a real desktop stack: a private session bus with dunst under its own Xvfb.
//
//  1. Lateness: 20 reminders are armed 10 s to 15.7 s ahead (300 ms apart). For each, the time
//     from its fire time to the moment the Notify call goes out (the service's show is entered,
//     and the message is handed to the bus) and to the moment dunst has answered it.
//  2. Wake: a reminder armed an hour ahead, then PrepareForSleep(true) from a stand-in login
//     manager on a private system bus, the wall clock (FakeClock) moved past the fire time, and
//     PrepareForSleep(false): the time from sending the wake signal to the Notify call, 10 times.
//  3. Idle: 20 reminders armed an hour ahead, nothing due, with resume detection (login manager
//     signal), clock-set detection (timerfd) and the zone-file watch in place; the process's CPU
//     time and context switches over 60 s of an idle event loop. No polling means (close to) zero
//     of both.
//
// Usage: reminder_bench [--idle-seconds N]. Prints one line per figure.
#include "alarm_helper.h"
#include "clock.h"
#include "desktop_session.h"
#include "freedesktop_notification_service.h"
#include "log_sink.h"
#include "local_zone.h"
#include "login1_resume_listener.h"
#include "reminder_refresher.h"
#include "stand_in_login_manager.h"
#include "uncaught_errors.h"
#include "wall_clock_watcher.h"

#include <cstdlib>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace dayvane {

namespace {

using Steady = std::chrono::steady_clock;

struct Timing {
    Steady::time_point expected;
    std::optional<Steady::time_point> sent;
    std::optional<Steady::time_point> answered;
};

// Records when each notification is handed to the bus and when the server answered.
class TimedService final : public test::FreedesktopNotificationService {
public:
    using FreedesktopNotificationService::FreedesktopNotificationService;
    std::map<qint64, Timing> timings;

    QCoro::Task<void> show(NotificationRequest request) override {
        Timing& timing = timings[request.identifier.toLongLong()];
        timing.sent = Steady::now();
        co_await FreedesktopNotificationService::show(request);
        timing.answered = Steady::now();
    }
};

double milliseconds(Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void report(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    std::printf("%-44s n=%zu  median %7.3f ms  max %7.3f ms  min %7.3f ms\n", what, n, median, values.back(),
                values.front());
}

double processCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](timeval t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

long contextSwitches() {
    // Summed over all threads of the process (Qt's D-Bus thread included).
    long total = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + QStringLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return total;
}

}  // namespace

}  // namespace dayvane

int main(int argc, char** argv) {
    using namespace dayvane;
    QCoreApplication app(argc, argv);
    int idleSeconds = 60;
    const QStringList args = app.arguments();
    if (int i = args.indexOf(QStringLiteral("--idle-seconds")); i > 0 && i + 1 < args.size())
        idleSeconds = args[i + 1].toInt();

    test::DesktopSession session;
    if (QString error = session.start(); !error.isEmpty()) {
        std::fprintf(stderr, "cannot start the private desktop: %s\n", qPrintable(error));
        return 1;
    }
    test::StandInLoginManager login;
    if (QString error = login.start(); !error.isEmpty()) {
        std::fprintf(stderr, "cannot start the stand-in login manager: %s\n", qPrintable(error));
        return 1;
    }
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", login.busAddress().toUtf8());
    TimedService service(session.connection());
    const LocalDateTime appointmentTime = LocalDateTime::local(2026, 5, 4, 10, 0);
    FakeClock clock(appointmentTime);
    ScopedClock scoped(&clock);

    bool ready = false;
    bool setUp = false;
    auto setup = [&]() -> QCoro::Task<void> {
        co_await AlarmHelper::initNotifications();
        ready = !service.setupAnswers.isEmpty() && service.setupAnswers.last();
        setUp = true;
    };
    setup();
    if (!QTest::qWaitFor([&] { return setUp; }, 10000) || !ready) {
        std::fprintf(stderr, "no notification server answered\n");
        return 1;
    }

    // The scheduler's own lines would drown the figures.
    DiscardingLogSink discard;
    ScopedLogSink quiet(&discard);

    constexpr int kReminders = 20;
    for (int i = 0; i < kReminders; ++i) {
        Appointment a;
        a.id = i + 1;
        a.datum = appointmentTime.startOfDay();
        a.wann = TimeOfDay{10, 0};
        a.text = QStringLiteral("Reminder %1").arg(i + 1);
        const auto lead = std::chrono::milliseconds(10'000 + 300 * i);
        clock.set(appointmentTime.addMicroseconds(-std::chrono::microseconds(lead).count()));
        service.timings[*a.id].expected = Steady::now() + lead;
        runDetached(AlarmHelper::instance().setAlarm(a));  // arms without suspending
    }
    const bool allAnswered = QTest::qWaitFor(
        [&] {
            return std::all_of(service.timings.begin(), service.timings.end(),
                               [](const auto& entry) { return entry.second.answered.has_value(); });
        },
        60000);

    std::vector<double> toSent, toAnswered;
    for (const auto& [id, timing] : service.timings) {
        if (timing.sent) toSent.push_back(milliseconds(*timing.sent - timing.expected));
        if (timing.answered) toAnswered.push_back(milliseconds(*timing.answered - timing.expected));
    }

    // Wake: the wall clock moves an hour and a second while the timers stand still.
    ReminderRefresher& refresher = ReminderRefresher::instance();
    refresher.start(QDate(appointmentTime.year(), appointmentTime.month(), appointmentTime.day()));
    Login1ResumeListener resume;
    QObject::connect(&resume, &Login1ResumeListener::resumed, &refresher, &ReminderRefresher::resumed);
    resume.start();
    WallClockWatcher wallClock;
    QObject::connect(&wallClock, &WallClockWatcher::wallClockChanged, &refresher, &ReminderRefresher::wallClockChanged);
    const bool watchingClock = wallClock.start(zoneFileForTz(std::getenv("TZ")));
    if (!login.waitForListener(10000)) std::fprintf(stderr, "the resume listener never looked for the login manager\n");
    constexpr int kWakes = 10;
    std::vector<double> wakeToSent;
    for (int i = 0; i < kWakes; ++i) {
        Appointment a;
        a.id = 500 + i;
        a.datum = appointmentTime.startOfDay();
        a.wann = TimeOfDay{10, 0};
        a.text = QStringLiteral("Wake %1").arg(i);
        clock.set(appointmentTime.addSeconds(-3600));
        runDetached(AlarmHelper::instance().setAlarm(a));
        login.prepareForSleep(true);
        clock.set(appointmentTime.addSeconds(1));
        const Steady::time_point wake = Steady::now();
        login.prepareForSleep(false);
        if (!QTest::qWaitFor([&] { return service.timings[*a.id].sent.has_value(); }, 10000)) break;
        wakeToSent.push_back(milliseconds(*service.timings[*a.id].sent - wake));
        (void)QTest::qWaitFor([&] { return service.timings[*a.id].answered.has_value(); }, 10000);
    }

    // Idle: armed timers an hour ahead, nothing due.
    clock.set(appointmentTime.addSeconds(-3600));
    for (int i = 0; i < kReminders; ++i) {
        Appointment a;
        a.id = 1000 + i;
        a.datum = appointmentTime.startOfDay();
        a.wann = TimeOfDay{10, 0};
        runDetached(AlarmHelper::instance().setAlarm(a));
    }
    // Closed now, dunst's open notifications would each send a signal when they time out during
    // the measurement.
    session.dunstHistory();
    QTest::qWait(500);  // let start-up work settle before measuring
    const double cpuBefore = processCpuMs();
    const long switchesBefore = contextSwitches();
    const auto idleStart = Steady::now();
    QEventLoop loop;
    QTimer::singleShot(idleSeconds * 1000, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    const double idleWall = milliseconds(Steady::now() - idleStart);
    const double cpu = processCpuMs() - cpuBefore;
    const long switches = contextSwitches() - switchesBefore;
    const int armed = int(AlarmHelper::instance().pendingIds().size());

    quiet.restore();
    std::printf("reminder lateness on a private session bus with dunst, %d reminders%s\n", kReminders,
                allAnswered ? "" : " (some never answered)");
    report("fire time -> Notify sent", toSent);
    report("fire time -> Notify answered by dunst", toAnswered);
    if (wakeToSent.size() == size_t(kWakes)) {
        report("wake signal -> Notify sent (due during sleep)", wakeToSent);
    } else {
        std::printf("wake signal -> Notify sent: only %zu of %d wakes answered\n", wakeToSent.size(), kWakes);
    }
    std::printf("idle with resume detection (login1 signal)%s in place:\n",
                watchingClock ? ", clock-set detection (timerfd) and the zone-file watch" : " (timerfd refused)");
    std::printf("idle with %d armed reminders: %.0f ms wall, %.1f ms CPU (%.3f%%), %ld context switches\n", armed,
                idleWall, cpu, 100.0 * cpu / idleWall, switches);
    return allAnswered ? 0 : 1;
}
