// Opens the top-level window with the host's default origin and size and prints its outer
// rectangle: "left top width height". The first argument names a registry key (below
// HKEY_CURRENT_USER) to use as the placement store, so the host's own key is left alone.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "registry_placement_store.h"
#include "win32_window.h"

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    using namespace dayvane;
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &count);
    if (argv == nullptr || count < 2) return 2;
    RegistryPlacementStore store(argv[1]);
    Win32Window window(&store);
    if (!window.Open(L"dayvane", 200, 200, 455, 768)) return 1;
    RECT frame{};
    GetWindowRect(window.GetHandle(), &frame);
    std::printf("%ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
    std::fflush(stdout);
    LocalFree(argv);
    return 0;
}
