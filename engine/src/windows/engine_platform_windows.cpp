// The Windows row of engine.h's platform contract: native windows are HWNDs, monitors HMONITORs.
//
// The host is a plain Win32 program with its own message loop; Qt lives on the host's thread.
// Qt's event dispatcher keeps a hidden window of its own and posts itself messages (posted
// events, timers), so the host's GetMessage/DispatchMessage loop drives Qt without Qt running
// an event loop of its own.
//
// The view is a native child window. It is made as a child of a hidden parking window of the
// engine, because the host asks for the view before it moves it into its own window
// (SetParent): a child window can change parents, a top-level one cannot become a child
// cleanly. The first message the host offers from its window tells the engine which window that
// is, and Qt is told the new parent, so that popups and coordinates are placed against it.
#include "engine_platform.h"

#include "engine_view.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QWindow>

#include <windows.h>
#include <shellscalingapi.h>

namespace dayvane::platform {

namespace {

constexpr const wchar_t* kParkingClass = L"DayvaneEngineParking";

QString& assetsFolder() {
    static QString folder;
    return folder;
}

HINSTANCE engineModule() {
    HMODULE module = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&engineModule), &module);
    return module;
}

// A hidden top-level window that holds the view until the host takes it; lives for the process.
HWND parkingWindow() {
    static HWND parking = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = engineModule();
        windowClass.lpszClassName = kParkingClass;
        ::RegisterClassW(&windowClass);
        return ::CreateWindowExW(0, kParkingClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr, engineModule(),
                                 nullptr);
    }();
    return parking;
}

// Fonts the program ships (assets\fonts): the app's faces are not part of every Windows.
void addShippedFonts() {
    if (assetsFolder().isEmpty()) return;
    const QDir fonts(assetsFolder() + QStringLiteral("/fonts"));
    const QStringList files =
        fonts.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")}, QDir::Files, QDir::Name);
    for (const QString& file : files) QFontDatabase::addApplicationFont(fonts.filePath(file));
}

bool runsUnderWine() {
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

// Under Wine, Qt 6.4's Windows font database crashes (a page fault in QString::fromUtf16 below
// QWindowsFontDatabase::createEngine) when a text needs a fallback face for a character its
// family lacks, such as the editor's bird (an emoji Roboto has not). Without merging, Qt never
// loads a fallback face: such a character shows as a box. Fonts the app sets inherit this from
// the application's font (they do not set a style strategy of their own). A real Windows keeps
// merging, so the emoji come from the system's emoji face there.
void avoidFallbackFaces() {
    if (!runsUnderWine()) return;
    QFont font = QGuiApplication::font();
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    QGuiApplication::setFont(font);
}

}  // namespace

QString appLibraryFile(const QString& namedPath) {
    if (namedPath.endsWith(QStringLiteral(".so"))) return namedPath.chopped(3) + QStringLiteral(".dll");
    return namedPath;
}

void prepareApplication(const QString& assetsDirectory) {
    if (!assetsFolder().isEmpty()) return;
    assetsFolder() = assetsDirectory;
    addShippedFonts();
    avoidFallbackFaces();
}

DayvaneNativeWindow nativeWindow(EngineView* view) {
    if (!view->windowHandle()) {
        view->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        view->setAttribute(Qt::WA_NativeWindow);
        view->winId();
        static QWindow* parking = QWindow::fromWinId(reinterpret_cast<WId>(parkingWindow()));
        view->windowHandle()->setParent(parking);
        view->show();
    }
    return reinterpret_cast<HWND>(view->winId());
}

bool handleTopLevelWindowMessage(EngineView* view, DayvaneNativeWindow window, uint32_t, uintptr_t, intptr_t,
                                 intptr_t*) {
    if (!view || !window || !view->windowHandle()) return false;
    QWindow* viewWindow = view->windowHandle();
    const HWND host = static_cast<HWND>(window);
    const HWND current = viewWindow->parent() ? reinterpret_cast<HWND>(viewWindow->parent()->winId()) : nullptr;
    if (current != host && ::GetParent(reinterpret_cast<HWND>(view->winId())) == host) {
        // The host has embedded the view: Qt's parent follows the real one. The foreign window
        // lives as long as the process (deleting it would delete the view's window with it).
        viewWindow->setParent(QWindow::fromWinId(reinterpret_cast<WId>(host)));
    }
    return false;
}

void reloadSystemFonts() {
    // Dropping the application fonts makes Qt read the whole font database again, the installed
    // fonts included; the shipped ones are then added back.
    QFontDatabase::removeAllApplicationFonts();
    addShippedFonts();
}

uint32_t dpiForMonitor(void* monitor) {
    HMONITOR handle = static_cast<HMONITOR>(monitor);
    if (!handle) handle = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT x = 0;
    UINT y = 0;
    if (handle && SUCCEEDED(::GetDpiForMonitor(handle, MDT_EFFECTIVE_DPI, &x, &y)) && x != 0) return x;
    HDC screen = ::GetDC(nullptr);
    const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<uint32_t>(dpi) : 96;
}

}  // namespace dayvane::platform
