// What the host does about its window and its tray icon when the program may run without the
// window: with the user's setting "keep reminding when the window is closed", or when the desktop
// started it at login with --background.
//
// A start with --background shows no window and always shows the tray icon, since the tray is
// then the way to the window; closing the window of such a process hides it again (the process
// goes back to the state it was started in). Otherwise the setting decides both; with it off,
// closing the window ends the program and there is no tray icon.
//
// Standard C++ only (built for both hosts); no state beyond the two flags. Thread: any.
#pragma once

#include <string>
#include <vector>

namespace dayvane {

// The command-line option of a start at login.
inline constexpr const char* kBackgroundOption = "--background";

struct BackgroundPolicy {
    bool keepRunningWhenClosed = false;  // the user's setting, as the app last reported it
    bool startedInBackground = false;    // --background

    bool HidesOnClose() const { return keepRunningWhenClosed || startedInBackground; }
    bool ShowsTrayIcon() const { return keepRunningWhenClosed || startedInBackground; }
    bool RevealsAtFirstFrame() const { return !startedInBackground; }
};

// Whether `arguments` (without the program's own path) ask for a start at login.
bool IsBackgroundStart(const std::vector<std::string>& arguments);

}  // namespace dayvane
