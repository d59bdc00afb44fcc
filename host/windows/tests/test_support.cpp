/*
 * Implements the shared Windows test helpers: registry subkeys under HKEY_CURRENT_USER unique to
 * each object, with readers and writers for the four placement values; a message pump that waits
 * for a condition; WM_QUIT handling for the window fixture; and a runner that starts a child
 * process and gathers its output through a pipe. All of a key object's methods address the one
 * subkey string built in its constructor. RunProgram uses ProgramFolder as the child's working
 * directory.
 */
#include "test_support.h"

#include <atomic>

namespace dayvane {

namespace test {

namespace {
// Combined with the process id, this counter makes each subkey name unique within a run and across
// concurrent runs.
std::atomic<int> keyCounter{0};
}  // namespace

ScopedRegistryKey::ScopedRegistryKey()
    : _subkey(L"Software\\dayvane-tests\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
              std::to_wstring(++keyCounter)) {}

// RegDeleteTreeW removes the values and subkeys below the key, and RegDeleteKeyW removes the key
// itself. Both fail harmlessly when the key was never created.
ScopedRegistryKey::~ScopedRegistryKey() { ::RegDeleteTreeW(HKEY_CURRENT_USER, _subkey.c_str()); ::RegDeleteKeyW(HKEY_CURRENT_USER, _subkey.c_str()); }

bool ScopedRegistryKey::Exists() const {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, _subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    ::RegCloseKey(key);
    return true;
}

// RRF_RT_REG_DWORD restricts the read to REG_DWORD, so a REG_QWORD value yields none, just as a
// missing one does. The cast turns a stored 0xFFFFF894 back into -1900.
std::optional<StoredPlacement> ScopedRegistryKey::ReadDwords() const {
    StoredPlacement values;
    int32_t* const targets[] = {&values.left, &values.top, &values.width, &values.height};
    const wchar_t* const names[] = {L"windowLeft", L"windowTop", L"windowWidth", L"windowHeight"};
    for (int i = 0; i < 4; ++i) {
        DWORD value = 0;
        DWORD size = sizeof(value);
        if (::RegGetValueW(HKEY_CURRENT_USER, _subkey.c_str(), names[i], RRF_RT_REG_DWORD, nullptr, &value, &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        *targets[i] = static_cast<int32_t>(value);
    }
    return values;
}

void ScopedRegistryKey::WriteDword(const wchar_t* name, uint32_t value) const {
    const DWORD data = value;
    ::RegSetKeyValueW(HKEY_CURRENT_USER, _subkey.c_str(), name, REG_DWORD, &data, sizeof(data));
}

void ScopedRegistryKey::WriteQword(const wchar_t* name, uint64_t value) const {
    ::RegSetKeyValueW(HKEY_CURRENT_USER, _subkey.c_str(), name, REG_QWORD, &value, sizeof(value));
}

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    // For example, a 15000 ms timeout started at tick 1000 gives a deadline of 16000.
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (!done()) {
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return done();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // Keep it for the test to find.
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return done();
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return true;
}

// Both clear a stray WM_QUIT, so a quit posted by one test cannot end the pumping of the next.
void WindowTest::SetUp() { TakeQuitMessage(); }
void WindowTest::TearDown() { TakeQuitMessage(); }

bool TakeQuitMessage() {
    MSG message;
    return ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
}

// The frame is zero-initialised, so a failed GetWindowRect returns an empty rectangle.
RECT WindowRect(HWND window) {
    RECT frame{};
    ::GetWindowRect(window, &frame);
    return frame;
}

std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH * 2];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, ARRAYSIZE(path));
    std::wstring folder(path, length);
    // This drops everything from the last backslash on, so "C:\t\tests.exe" becomes "C:\t".
    return folder.substr(0, folder.find_last_of(L'\\'));
}

}  // namespace test

namespace test {

// The pipe is inheritable so the child can write to it. The read end is then made non-inheritable
// and the parent closes its write end after creation, leaving the child as the only writer.
Run RunProgram(const std::wstring& program, const std::wstring& arguments,
               const std::vector<std::pair<std::wstring, std::wstring>>& environment) {
    Run run;
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        run.exitCode = 0xFFFFFFFF;
        run.output = "CreatePipe failed";
        return run;
    }
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

    // The child inherits our environment block at creation; the additions are undone at once.
    for (const auto& [name, value] : environment) ::SetEnvironmentVariableW(name.c_str(), value.c_str());
    // Passing a null environment to CreateProcessW makes the child copy this process's block as it
    // stands now, additions included. Setting the variables to nullptr afterwards deletes them
    // again.
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          ProgramFolder().c_str(), &startup, &process);
    for (const auto& [name, value] : environment) ::SetEnvironmentVariableW(name.c_str(), nullptr);
    ::CloseHandle(writeEnd);
    // Setup failures are reported as exit code 0xFFFFFFFF with a text in place of the output.
    if (!started) {
        run.exitCode = 0xFFFFFFFF;
        run.output = "CreateProcessW failed: " + std::to_string(::GetLastError());
        ::CloseHandle(readEnd);
        return run;
    }
    // Read until the program has ended and its output is drained. Not until end-of-file: a
    // process the program starts (Wine's desktop, for one) may keep the pipe open for ever.
    const ULONGLONG deadline = ::GetTickCount64() + 60000;
    for (;;) {
        const bool ended = ::WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0;
        DWORD available = 0;
        // PeekNamedPipe reads only what is already available, so ReadFile never blocks waiting for
        // a writer that may never close.
        while (::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
            char buffer[4096];
            DWORD count = 0;
            if (!::ReadFile(readEnd, buffer, sizeof(buffer), &count, nullptr) || count == 0) break;
            run.output.append(buffer, count);
        }
        // The output is drained once more after the process ends, so its last lines are still
        // collected.
        if (ended) break;
        if (::GetTickCount64() > deadline) {
            ::TerminateProcess(process.hProcess, 99);
            run.output += "\n<the program did not end>";
            break;
        }
    }
    ::CloseHandle(readEnd);
    DWORD exitCode = 0;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    run.exitCode = exitCode;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return run;
}

}  // namespace test

}  // namespace dayvane
