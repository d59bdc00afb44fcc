// The host program's entry: console, COM, the engine project, the window and the message loop.
#include <windows.h>
#include <objbase.h>

#include <utility>

#include "command_line.h"
#include "debug_console.h"
#include "engine_host_window.h"
#include "engine_project.h"

int APIENTRY wWinMain(_In_ HINSTANCE /*instance*/, _In_opt_ HINSTANCE /*previous*/, _In_ wchar_t* /*commandLine*/,
                      _In_ int /*showCommand*/) {
    using namespace dayvane;
    PrepareConsole();
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = EngineProject::ForDataDirectory(L"data");
    project.entrypointArguments = CollectArguments();

    EngineHostWindow window(project);
    if (!window.Open(L"dayvane", 200, 200, 455, 768)) return EXIT_FAILURE;
    window.SetQuitWhenClosed(true);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::CoUninitialize();
    return EXIT_SUCCESS;
}
