// What the app's entry does differently per platform: one implementation each in linux/ and
// windows/, chosen by CMake.
//
//  - preparePlatform: before the entry sequence. Windows: libical reads its zone files from the
//    "zoneinfo" folder beside the program. Linux: nothing (the system's files).
//  - watchPlatformTimeEvents: after the start-up pass, the sources of the events that the
//    reminder timers cannot see, feeding `refresher` until the process ends. Linux: the login
//    manager's PrepareForSleep on the system bus (wake), a timerfd (clock set) and inotify on the
//    zone file. Windows: a hidden top-level window for WM_POWERBROADCAST/PBT_APMRESUMEAUTOMATIC
//    (wake), WM_TIMECHANGE (clock set) and WM_SETTINGCHANGE (a new time zone).
//  - hostRunsInBackground: whether the host serves the "dayvane/background" channel (a tray icon,
//    hiding on close, a login entry). Linux: yes. Windows: not yet; the two settings are not
//    offered there.
//  - quitProgram: ends the program with `exitCode` after the user chose to. Linux: the host's Qt
//    event loop returns it. Windows: the host's message loop always ends with 0, so the process
//    ends here, once the output is flushed.
//
// Thread: the UI thread.
#pragma once

#include "dayvane/app_binding.h"

namespace dayvane {

class ReminderRefresher;

void preparePlatform(const DayvaneAppBinding* binding);
void watchPlatformTimeEvents(ReminderRefresher& refresher);
void quitProgram(int exitCode);
bool hostRunsInBackground();

}  // namespace dayvane
