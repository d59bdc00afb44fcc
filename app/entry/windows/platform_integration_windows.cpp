/*
 * Windows side of the app entry: points the calendar code at a zoneinfo folder beside the program,
 * passes the system's wake and time messages on to the reminder refresher, and ends the process.
 */
#include "platform_integration.h"

#include "icalendar_file.h"
#include "reminder_refresher.h"
#include "windows_time_events.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

#include <windows.h>

namespace dayvane {

void preparePlatform(const DayvaneAppBinding* binding) {
    // A null binding or a null path gives an empty name, and then the zone directory is left as it
    // is.
    const QString program = QString::fromUtf8(binding && binding->executable_path ? binding->executable_path : "");
    if (program.isEmpty()) return;
    ICalendarFile::useZoneDirectory(QFileInfo(program).absoluteDir().filePath(QStringLiteral("zoneinfo")));
}

void watchPlatformTimeEvents(ReminderRefresher& refresher) {
    auto* events = new WindowsTimeEvents;
    QObject::connect(events, &WindowsTimeEvents::resumed, &refresher, &ReminderRefresher::resumed);
    QObject::connect(events, &WindowsTimeEvents::wallClockChanged, &refresher, &ReminderRefresher::wallClockChanged);
    events->start();
}

void quitProgram(int exitCode) {
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(exitCode));
}

bool hostRunsInBackground() { return false; }

}  // namespace dayvane
