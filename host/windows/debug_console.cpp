/*
 * Connects the standard streams to a console. PrepareConsole attaches to the parent's console, or
 * calls OpenDebugConsole when a debugger is present. OpenDebugConsole allocates a console and
 * reopens only the streams that led nowhere before.
 */
#include "debug_console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

#include "dayvane/engine.h"

namespace dayvane {

namespace {

bool HandleLeadsSomewhere(DWORD which) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    return ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void PrepareConsole() {
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent()) OpenDebugConsole();
}

void OpenDebugConsole() {
    // Both handles are checked before AllocConsole, because AllocConsole sets up standard handles
    // for the new console and would hide where they led.
    const bool outputLeadsSomewhere = HandleLeadsSomewhere(STD_OUTPUT_HANDLE);
    const bool errorLeadsSomewhere = HandleLeadsSomewhere(STD_ERROR_HANDLE);
    if (!::AllocConsole()) return;
    if (!outputLeadsSomewhere) {
        FILE* reopened = nullptr;
        if (::freopen_s(&reopened, "CONOUT$", "w", stdout) != 0) ::_dup2(::_fileno(stdout), 1);
    }
    if (!errorLeadsSomewhere) {
        FILE* reopened = nullptr;
        if (::freopen_s(&reopened, "CONOUT$", "w", stderr) != 0) ::_dup2(::_fileno(stdout), 2);
    }
    // Re-links the C++ iostreams with the reopened C streams.
    std::ios::sync_with_stdio();
    DayvaneResyncOutputStreams();
}

}  // namespace dayvane
