#include "reminder_refresher.h"

#include "alarm_helper.h"
#include "clock.h"
#include "pass_failure_notice.h"
#include "uncaught_errors.h"

#include <algorithm>
#include <exception>
#include <limits>

namespace dayvane {

namespace {

QDate today() {
    const LocalDateTime now = Clock::now();
    return QDate(now.year(), now.month(), now.day());
}

}  // namespace

ReminderRefresher::ReminderRefresher() {
    _dayRoll.setSingleShot(true);
    _dayRoll.setTimerType(Qt::PreciseTimer);
    connect(&_dayRoll, &QTimer::timeout, this, [this] { timeChanged(); });
}

ReminderRefresher& ReminderRefresher::instance() {
    // Never destroyed, like the reminder timers: nothing may run after the event loop is gone.
    static ReminderRefresher* refresher = new ReminderRefresher;
    return *refresher;
}

void ReminderRefresher::start(QDate passDay, bool passFailed) {
    _started = true;
    _passDay = passDay;
    _lastPassFailed = passFailed;
    armDayRoll();
}

void ReminderRefresher::resumed() {
    if (!_started) return;
    emit woke();
    AlarmHelper::instance().rearmFromFireTimes();
    timeChanged();
}

void ReminderRefresher::wallClockChanged() {
    if (!_started) return;
    AlarmHelper::instance().rearmFromFireTimes();
    timeChanged();
}

LocalDateTime ReminderRefresher::nextDayRoll() const {
    // Calendar construction: in a zone whose clocks skip midnight this is the first instant of
    // the new day.
    return LocalDateTime::local(_passDay.year(), _passDay.month(), _passDay.day() + 1);
}

void ReminderRefresher::timeChanged() {
    // A running pass re-arms the day roll when it ends, which catches a day that changed meanwhile.
    if (_running) return;
    if (today() != _passDay || _lastPassFailed) {
        runDetached(runPass());
    } else {
        armDayRoll();
    }
}

void ReminderRefresher::armDayRoll() {
    const qint64 us = Clock::now().microsecondsTo(nextDayRoll());
    // Rounded up so the timer never ends before midnight; if it still does (a clock set back
    // meanwhile), timeChanged() finds the same day and aims again.
    const qint64 ms = us <= 0 ? 0 : (us + 999) / 1000;
    _dayRoll.start(int(std::min<qint64>(ms, std::numeric_limits<int>::max())));
}

QCoro::Task<void> ReminderRefresher::runPass() {
    _running = true;
    _dayRoll.stop();
    const QDate previous = _passDay;
    _passDay = today();
    std::exception_ptr failure;
    try {
        co_await AlarmHelper::instance().scheduleUpcomingAlarms();
    } catch (...) {
        failure = std::current_exception();
    }
    _running = false;
    _lastPassFailed = bool(failure);
    armDayRoll();
    emit dayChanged(previous, _passDay);
    if (failure) {
        passFailed(failure);
    } else {
        passSucceeded();
    }
}

}  // namespace dayvane
