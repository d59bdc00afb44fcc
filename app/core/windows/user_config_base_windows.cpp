/*
 * Asks the shell for the roaming application-data folder and returns it cleaned, with forward
 * slashes; a failed lookup or an empty path gives std::nullopt.
 */
#include "user_config_base.h"

#include <QDir>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace dayvane {

std::optional<QString> userConfigBase() {
    PWSTR path = nullptr;
    std::optional<QString> result;
    if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &path)) && path) {
        const QString folder = QString::fromWCharArray(path);
        if (!folder.isEmpty()) result = QDir::fromNativeSeparators(QDir::cleanPath(folder));
    }
    ::CoTaskMemFree(path);
    return result;
}

}  // namespace dayvane
