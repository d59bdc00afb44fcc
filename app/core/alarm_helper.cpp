#include "alarm_helper.h"

#include "clock.h"
#include "database_helper.h"
#include "date_text.h"
#include "log_sink.h"
#include "notification_service.h"
#include "uncaught_errors.h"
#include "undelivered_reminder.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <limits>
#include <stdexcept>

namespace dayvane {

namespace {

const QString kAppName = QStringLiteral("Dayvane");
const QString kShortcutPolicy = QStringLiteral("requireCreate");
const QString kTag = QStringLiteral("quenmoor.dayvane.alarmhelper");

constexpr qint64 kMicrosecondsPerMillisecond = 1000;
constexpr qint64 kMicrosecondsPerSecond = 1'000'000;
constexpr qint64 kMicrosecondsPerMinute = 60'000'000;
constexpr qint64 kMicrosecondsPerDay = 86'400'000'000;
// Done one-offs of this many days back are still looked at (and logged) by the catch-up.
constexpr int kCatchUpDoneDays = 30;
constexpr qint64 kArmingHorizonSeconds = 48 * 3600;
constexpr int kArmingLimit = 50;
constexpr int kArmingWeeks = 1;
constexpr qint64 kMaxPastDays = 28;
constexpr qint64 kTooSoonMilliseconds = 9'999;
// QTimer takes an int of milliseconds (about 24.8 days); longer delays run as several legs.
constexpr qint64 kLongestLegMs = std::numeric_limits<int>::max();

void log(const QString& fragment) { writeLine((kTag + fragment).toStdString()); }

QString idText(const std::optional<qint64>& id) { return id ? QString::number(*id) : QStringLiteral("null"); }

LocalDateTime fireTimeAt(const LocalDateTime& appointmentTime, qint64 early) {
    return early > 0 ? appointmentTime.addMicroseconds(-early * kMicrosecondsPerMinute) : appointmentTime;
}

LocalDateTime fireTimeOf(const Appointment& a) { return fireTimeAt(a.appointmentTime(), a.early); }

// Less than a millisecond ahead counts as due now (next turn of the loop); longer delays are
// rounded up, so that a reminder never fires before its time.
qint64 timerMilliseconds(qint64 delayUs) {
    return delayUs < kMicrosecondsPerMillisecond
               ? 0
               : (delayUs + kMicrosecondsPerMillisecond - 1) / kMicrosecondsPerMillisecond;
}

// One line, whatever the service's error text holds.
QString reasonOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what()).simplified();
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

NotificationService& service() {
    NotificationService* installed = NotificationService::instance();
    if (!installed) throw std::runtime_error("no desktop notification service is installed");
    return *installed;
}

struct DeleteLater {
    void operator()(QTimer* timer) const {
        timer->stop();
        timer->disconnect();
        timer->deleteLater();  // may be called from inside the timer's own timeout
    }
};

}  // namespace

struct AlarmHelper::TimerEntry {
    Appointment appointment;
    QString title;
    LocalDateTime fireTime;
    qint64 delayMs = 0;
    qint64 remainingMs = 0;  // still to wait after the running leg
    // The appointment's calendar day as read when armed: after a change of time zone the fire
    // time is rebuilt from it, not from the instant `datum` holds.
    int year = 0, month = 0, day = 0;
    std::unique_ptr<QTimer, DeleteLater> timer;
};

struct AlarmHelper::SnoozeEntry {
    NotificationRequest request;
    LocalDateTime fireTime;  // an instant: "10 minutes later" is elapsed time, whatever the zone
    std::unique_ptr<QTimer, DeleteLater> timer;
};

namespace {

const QString kSnoozeAction = QStringLiteral("snooze");
const QString kDismissAction = QStringLiteral("dismiss");
// Requests kept for snoozing: far more than one run shows between two snoozes.
constexpr std::size_t kShownRequestsKept = 200;

}  // namespace

const QStringList& AlarmHelper::reminderActions() {
    static const QStringList actions{kSnoozeAction, QStringLiteral("Snooze 10 minutes"), kDismissAction,
                                     QStringLiteral("Dismiss")};
    return actions;
}

AlarmHelper::SnoozeMap& AlarmHelper::_snoozes() {
    static SnoozeMap* snoozes = new SnoozeMap;  // never destroyed, like the timers
    return *snoozes;
}

std::map<QString, NotificationRequest>& AlarmHelper::_shownRequests() {
    static auto* shown = new std::map<QString, NotificationRequest>;
    return *shown;
}

void AlarmHelper::forgetSnoozes() {
    _snoozes().clear();
    _shownRequests().clear();
}

QList<std::pair<QString, LocalDateTime>> AlarmHelper::pendingSnoozes() const {
    QList<std::pair<QString, LocalDateTime>> pending;
    for (const auto& [identifier, entry] : _snoozes()) pending.append({identifier, entry->fireTime});
    return pending;
}

void AlarmHelper::handleAction(const NotificationAction& action) {
    if (action.action == kDismissAction) {
        if (_snoozes().erase(action.identifier) > 0)
            log(QStringLiteral(": Dismissed snoozed reminder ") + action.identifier);
        return;
    }
    if (action.action != kSnoozeAction) return;
    auto shown = _shownRequests().find(action.identifier);
    if (shown == _shownRequests().end()) {
        log(QStringLiteral(": Cannot snooze reminder ") + action.identifier +
            QStringLiteral(", it was not shown in this run"));
        return;
    }
    auto entry = std::make_shared<SnoozeEntry>();
    entry->request = shown->second;
    entry->fireTime = Clock::now().addSeconds(kSnoozeMinutes * 60);
    _snoozes()[action.identifier] = entry;  // replaces (and stops) an earlier snooze of it
    _startSnoozeTimer(entry, kSnoozeMinutes * 60 * 1000);
    log(QStringLiteral(": Snoozing reminder ") + action.identifier + QStringLiteral(" until ") +
        entry->fireTime.toLocal().toDisplayString());
}

void AlarmHelper::_startSnoozeTimer(const std::shared_ptr<SnoozeEntry>& entry, qint64 delayMs) {
    if (!entry->timer) {
        entry->timer.reset(new QTimer);
        entry->timer->setSingleShot(true);
        entry->timer->setTimerType(Qt::PreciseTimer);
        const std::weak_ptr<SnoozeEntry> weak = entry;
        QObject::connect(entry->timer.get(), &QTimer::timeout, entry->timer.get(), [weak] {
            std::shared_ptr<SnoozeEntry> fired = weak.lock();
            if (!fired) return;
            const QString identifier = fired->request.identifier;
            auto it = _snoozes().find(identifier);
            if (it != _snoozes().end() && it->second == fired) _snoozes().erase(it);
            runDetached(_showSnoozed(fired));
        });
    }
    entry->timer->start(int(std::clamp<qint64>(delayMs, 0, kLongestLegMs)));
}

QCoro::Task<void> AlarmHelper::_showSnoozed(std::shared_ptr<SnoozeEntry> entry) {
    // The result is taken into a variable: GCC 12 resumes a dead frame after a co_await whose
    // task is built from a member inside an if condition.
    NotificationRequest request = entry->request;
    const QString identifier = request.identifier;
    const bool shown = co_await showNotification(std::move(request));
    if (shown) log(QStringLiteral(": Snoozed reminder shown for ") + identifier);
}

QCoro::Task<bool> AlarmHelper::showNotification(NotificationRequest request) {
    std::exception_ptr failure;
    try {
        co_await _showOnDesktop(request);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return true;
    if (!undeliveredReminderHandler()) std::rethrow_exception(failure);
    undeliveredReminderHandler()(UndeliveredReminder{request.title, request.body, reasonOf(failure)});
    log(QStringLiteral(": Desktop notifications are not available, reminder ") + request.identifier +
        QStringLiteral(" shown in Dayvane's own window (") + reasonOf(failure) + QStringLiteral(")"));
    co_return false;
}

QString alarmTitle(TimeOfDay wann) { return formatTime(wann); }

AlarmHelper& AlarmHelper::instance() {
    static AlarmHelper helper;
    return helper;
}

AlarmHelper::TimerMap& AlarmHelper::_windowsTimers() {
    // Never destroyed: timers end with the process, not with static destruction after the
    // event loop is gone.
    static TimerMap* timers = new TimerMap;
    return *timers;
}

std::set<std::pair<qint64, qint64>>& AlarmHelper::_shownOccurrences() {
    static auto* shown = new std::set<std::pair<qint64, qint64>>;
    return *shown;
}

bool AlarmHelper::wasShown(qint64 id, const LocalDateTime& appointmentTime) {
    return _shownOccurrences().count({id, appointmentTime.microsecondsSinceEpoch()}) > 0;
}

void AlarmHelper::forgetShownBefore(const LocalDateTime& time) {
    auto& shown = _shownOccurrences();
    for (auto it = shown.begin(); it != shown.end();) {
        if (it->second < time.microsecondsSinceEpoch())
            it = shown.erase(it);
        else
            ++it;
    }
}

void AlarmHelper::forgetShownReminders() { _shownOccurrences().clear(); }

QCoro::Task<void> AlarmHelper::initNotifications() {
    co_await _setUpNotifications();
}

QCoro::Task<void> AlarmHelper::scheduleUpcomingAlarms() {
    log(QStringLiteral(": Processing past repeats and scheduling alarms for next 2 days"));
    co_await processPastRepeats();

    const LocalDateTime now = Clock::now();
    // Occurrences that have begun are never shown late; their records can go.
    forgetShownBefore(now.addSeconds(-kArmingHorizonSeconds));
    QList<Appointment> upcoming =
        co_await DatabaseHelper::instance().getUpcomingAppointments(now, kArmingLimit, kArmingWeeks);
    const LocalDateTime horizon = now.addSeconds(kArmingHorizonSeconds);
    int counter = 0;
    for (const Appointment& appointment : upcoming) {
        if (appointment.appointmentTime() < horizon) {
            co_await setAlarm(appointment);
            ++counter;
        }
    }
    log(QStringLiteral(": Found and scheduled ") + QString::number(counter) +
        QStringLiteral(" alarms for the next 2 days"));
}

QCoro::Task<void> AlarmHelper::processPastRepeats() {
    const LocalDateTime now = Clock::now();
    QList<Appointment> past = co_await DatabaseHelper::instance().getPastAppointments(now, kCatchUpDoneDays);
    // Every mark and move of the pass goes to the disk in one transaction; the lines come out as
    // if each were stored on its own. An error while working out the pass (a next date out of
    // range) stores what came before it, as one store call at a time would, and then ends the pass.
    WriteBatch batch;
    std::exception_ptr failure;
    try {
        for (const Appointment& appointment : past) {
            if (appointment.appointmentTime() >= now) continue;
            if (appointment.repeats <= 0) {
                batch.addLine(kTag + QStringLiteral(": NOT Auto-rescheduling appointment ") + idText(appointment.id));
                if (appointment.done == 0) {
                    Appointment done = appointment;
                    done.done = 1;
                    batch.updateAppointment(done, appointment);
                }
            } else {
                batch.addLine(kTag + QStringLiteral(": Auto-rescheduling past repeating appointment ") +
                              idText(appointment.id));
                // Straight to the first occurrence from now on, however many were missed.
                batch.tryReschedule(appointment, now);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    co_await DatabaseHelper::instance().apply(std::move(batch));
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> AlarmHelper::setAlarm(Appointment appointment) {
    if (!appointment.id) co_return;
    const qint64 id = *appointment.id;
    const LocalDateTime fireTime = fireTimeOf(appointment);
    const qint64 delta = Clock::now().microsecondsTo(fireTime);

    if (delta / kMicrosecondsPerDay < -kMaxPastDays) {
        log(QStringLiteral(": Alarm was more than 28 days ago, ignoring ") + QString::number(id));
        co_return;
    }
    const qint64 deltaMs = delta / kMicrosecondsPerMillisecond;
    if (deltaMs >= 1 && deltaMs <= kTooSoonMilliseconds) {
        log(QStringLiteral(": Not scheduling, too soon, ignoring ") + QString::number(id));
        co_return;
    }
    const LocalDateTime appointmentTime = appointment.appointmentTime();
    if (delta < 0) {
        log(QStringLiteral(": Alarm is in the past for ") + QString::number(id));
        const LocalDateTime now = Clock::now();
        if (appointmentTime < now) {
            if (appointment.repeats > 0) {
                log(QStringLiteral(": Triggering DB reschedule for past repeating appointment ") + QString::number(id));
                co_await DatabaseHelper::instance().tryReschedule(appointment, now);
            }
            co_return;
        }
        // The appointment is still ahead: its reminder is shown now, late, unless it was shown.
        if (wasShown(id, appointmentTime)) co_return;
    } else if (wasShown(id, appointmentTime)) {
        co_return;  // shown already in this run (the clock was set back since)
    }

    log(QStringLiteral(": Scheduling alarm ") + QString::number(id) + QStringLiteral(" for ") +
        fireTime.toDisplayString() + QStringLiteral(" with early offset ") + QString::number(appointment.early));
    const QString title = alarmTitle(appointment.wann);

    const qint64 delay = std::max<qint64>(0, Clock::now().microsecondsTo(fireTime));
    const qint64 delayMs = timerMilliseconds(delay);

    TimerMap& timers = _windowsTimers();
    timers.erase(id);  // stops the old timer, if any
    auto entry = std::make_shared<TimerEntry>();
    entry->year = appointment.datum.year();
    entry->month = appointment.datum.month();
    entry->day = appointment.datum.day();
    entry->appointment = std::move(appointment);
    entry->title = title;
    entry->fireTime = fireTime;
    entry->delayMs = delayMs;
    entry->remainingMs = delayMs;
    timers[id] = entry;
    _startTimer(entry);

    log(QStringLiteral(": Windows timer scheduled for ") + QString::number(id) + QStringLiteral(" in ") +
        QString::number(delay / kMicrosecondsPerSecond) + QStringLiteral("s"));
}

void AlarmHelper::_startTimer(const std::shared_ptr<TimerEntry>& entry) {
    entry->timer.reset(new QTimer);
    QTimer* timer = entry->timer.get();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    const std::weak_ptr<TimerEntry> weak = entry;
    QObject::connect(timer, &QTimer::timeout, timer, [weak] {
        std::shared_ptr<TimerEntry> fired = weak.lock();
        if (!fired) return;
        if (fired->remainingMs > 0) {
            fired->timer->start(int(std::min(fired->remainingMs, kLongestLegMs)));
            fired->remainingMs -= std::min(fired->remainingMs, kLongestLegMs);
            return;
        }
        _shownOccurrences().insert({*fired->appointment.id, fired->appointment.appointmentTime().microsecondsSinceEpoch()});
        runDetached(_notify(fired));
    });
    _startLegs(*entry);
}

void AlarmHelper::_startLegs(TimerEntry& entry) {
    const qint64 leg = std::min(entry.remainingMs, kLongestLegMs);
    entry.remainingMs -= leg;
    entry.timer->start(int(leg));
}

void AlarmHelper::rearmFromFireTimes() {
    const LocalDateTime now = Clock::now();
    for (const auto& [id, entry] : _windowsTimers()) {
        const bool waiting = entry->timer && (entry->timer->isActive() || entry->remainingMs > 0);
        if (!waiting) continue;
        const TimeOfDay wann = entry->appointment.wann;
        entry->fireTime = fireTimeAt(
            LocalDateTime::local(entry->year, entry->month, entry->day, wann.hour, wann.minute, 0),
            entry->appointment.early);
        entry->delayMs = timerMilliseconds(now.microsecondsTo(entry->fireTime));
        entry->remainingMs = entry->delayMs;
        entry->timer->stop();
        _startLegs(*entry);
    }
    for (const auto& [identifier, snooze] : _snoozes()) {
        if (!snooze->timer || !snooze->timer->isActive()) continue;
        snooze->timer->stop();
        _startSnoozeTimer(snooze, timerMilliseconds(std::max<qint64>(0, now.microsecondsTo(snooze->fireTime))));
    }
}


bool AlarmHelper::_notificationsReady = false;

QCoro::Task<bool> AlarmHelper::_setUpNotifications() {
    _notificationsReady = false;
    _notificationsReady = co_await service().setup(kAppName, kShortcutPolicy);
    co_return _notificationsReady;
}

// Completes when the service accepted the notification; otherwise raises why it could not. When
// the latest set-up had not succeeded (at login the app may start before the desktop's
// notification server), or the show fails (the server went away, or another one took its place),
// the set-up runs again and the show is tried once more; without a successful set-up there is no
// show to try.
QCoro::Task<void> AlarmHelper::_showOnDesktop(NotificationRequest request) {
    if (_notificationsReady) {
        bool shown = false;  // no co_return inside the try: GCC 12 then resumes a dead awaiter
        try {
            co_await service().show(request);
            shown = true;
        } catch (...) {
            // Set up again and try once more; a second failure is the one raised.
        }
        if (shown) co_return;
    }
    if (!co_await _setUpNotifications()) throw std::runtime_error("no notification server answered the set-up");
    co_await service().show(request);
}

QCoro::Task<void> AlarmHelper::_notify(std::shared_ptr<TimerEntry> entry) {
    const qint64 id = *entry->appointment.id;
    NotificationRequest request;
    request.identifier = QString::number(id);
    request.title = entry->title;
    request.body = entry->appointment.text;
    request.actions = reminderActions();
    request.appName = kAppName;
    std::exception_ptr failure;
    try {
        co_await _showOnDesktop(request);
    } catch (...) {
        failure = std::current_exception();
    }
    const QString reason = failure ? reasonOf(failure) : QString();
    if (failure) {
        // Nobody would see it: the error ends this handler and the entry stays, and the
        // occurrence counts as not shown, so that arming it again can show it.
        if (!undeliveredReminderHandler()) {
            _shownOccurrences().erase({id, entry->appointment.appointmentTime().microsecondsSinceEpoch()});
            std::rethrow_exception(failure);
        }
        undeliveredReminderHandler()(UndeliveredReminder{request.title, request.body, reason});
    }

    // The map keeps this entry only if nobody re-armed or cancelled the id while the
    // notification was being handed over; a newer timer under the same id stays armed.
    TimerMap& timers = _windowsTimers();
    auto it = timers.find(id);
    if (it != timers.end() && it->second == entry) timers.erase(it);
    if (failure) {
        log(QStringLiteral(": Desktop notifications are not available, reminder ") + QString::number(id) +
            QStringLiteral(" shown in Dayvane's own window (") + reason + QStringLiteral(")"));
    } else {
        auto& shown = _shownRequests();
        if (shown.size() >= kShownRequestsKept && !shown.count(request.identifier)) shown.erase(shown.begin());
        shown[request.identifier] = request;
        log(QStringLiteral(": Windows notification shown for ") + QString::number(id));
    }
}

QCoro::Task<void> AlarmHelper::cancelAlarm(qint64 id) {
    log(QStringLiteral(": Cancelling alarm ") + QString::number(id));
    _windowsTimers().erase(id);
    _snoozes().erase(QString::number(id));
    co_return;
}

std::optional<AlarmHelper::PendingAlarm> AlarmHelper::pendingAlarm(qint64 id) const {
    const TimerMap& timers = _windowsTimers();
    auto it = timers.find(id);
    if (it == timers.end()) return std::nullopt;
    const TimerEntry& entry = *it->second;
    return PendingAlarm{entry.appointment, entry.title, entry.fireTime, entry.delayMs,
                        entry.timer && (entry.timer->isActive() || entry.remainingMs > 0)};
}

QList<qint64> AlarmHelper::pendingIds() const {
    QList<qint64> ids;
    for (const auto& [id, entry] : _windowsTimers()) ids.append(id);
    return ids;
}

}  // namespace dayvane
