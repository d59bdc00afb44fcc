#include "start_up_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <QString>

#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace dayvane {

StartUpWarmUp::StartUpWarmUp(std::string appLibrary) {
    try {
        _thread = std::thread([appLibrary = std::move(appLibrary)] {
            FcInit();
            // Kept loaded: the engine never unloads the app library either.
            if (!appLibrary.empty() && !dlopen(appLibrary.c_str(), RTLD_LAZY | RTLD_LOCAL)) dlerror();
        });
    } catch (const std::system_error&) {
        // No thread: the work is done when it is first needed.
    }
}

StartUpWarmUp::~StartUpWarmUp() {
    if (_thread.joinable()) _thread.join();
}

std::string StartUpWarmUp::AppLibraryPath(const std::u16string& relative) {
    const std::filesystem::path path = QString::fromStdU16String(relative).toStdString();
    if (path.is_absolute()) return path.lexically_normal().string();
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return {};
    return (executable.parent_path() / path).lexically_normal().string();
}

}  // namespace dayvane
