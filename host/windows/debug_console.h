// The diagnostic console: the host writes its placement lines to standard output and its one
// failure line to standard error, so a developer sees them when the host runs from a console or
// under a debugger.
//
// Thread: the host's main thread, before any window exists. Failure is silent: without a console
// the lines go wherever the standard streams already led.
#pragma once

// Attaches to the parent's console; when there is none and a debugger is present, opens one
// (OpenDebugConsole).

namespace dayvane {

void PrepareConsole();

// Opens a new console and points standard output and standard error at it. A stream whose handle
// already leads somewhere (a file, a pipe, or a console that Wine passed on without attaching) is
// left where it is, so redirected output is never lost. Then asks the engine library to follow.
void OpenDebugConsole();

}  // namespace dayvane
