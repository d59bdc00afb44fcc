#include "platform_integration.h"

#include "local_zone.h"
#include "login1_resume_listener.h"
#include "reminder_refresher.h"
#include "wall_clock_watcher.h"

#include <QCoreApplication>

#include <cstdlib>

namespace dayvane {

void preparePlatform(const DayvaneAppBinding*) {}

void watchPlatformTimeEvents(ReminderRefresher& refresher) {
    auto* resume = new Login1ResumeListener;
    QObject::connect(resume, &Login1ResumeListener::resumed, &refresher, &ReminderRefresher::resumed);
    resume->start();
    auto* wallClock = new WallClockWatcher;
    QObject::connect(wallClock, &WallClockWatcher::wallClockChanged, &refresher, &ReminderRefresher::wallClockChanged);
    // The zone follows the system's file without TZ, and a file that TZ names; not a zone name.
    wallClock->start(zoneFileForTz(std::getenv("TZ")));
}

void quitProgram(int exitCode) { QCoreApplication::exit(exitCode); }

bool hostRunsInBackground() { return true; }

}  // namespace dayvane
