/*
 * Keeps the host's names in one file-scope slot and turns them into the per-user settings folder.
 * replaceFolderLookup swaps the slot, and install and uninstall both go through it.
 * userSettingsFolder reads the slot, asks userConfigBase for the base folder and builds the path
 * with settingsFolderBelow.
 */
#include "folder_lookup.h"

#include "storage_name.h"
#include "user_config_base.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace dayvane {

namespace {

std::optional<FolderNames> installedNames;

// A missing name and a name that cleanStorageName rejects both come back as nullopt, so callers
// treat them alike.
std::optional<QString> cleaned(const std::optional<QString>& name) {
    if (!name) return std::nullopt;
    std::optional<std::u16string> result = cleanStorageName(name->toStdU16String());
    if (!result) return std::nullopt;
    return QString::fromStdU16String(*result);
}

}  // namespace

void installFolderLookup(FolderNames names) { replaceFolderLookup(std::move(names)); }

void uninstallFolderLookup() { replaceFolderLookup(std::nullopt); }

std::optional<FolderNames> replaceFolderLookup(std::optional<FolderNames> names) {
    // Handing back the old names lets ScopedFolderLookup restore them.
    return std::exchange(installedNames, std::move(names));
}

std::optional<QString> settingsFolderBelow(const QString& base, const FolderNames& names) {
    std::optional<QString> product = cleaned(names.product);
    // completeBaseName drops only the last suffix: "dayvane.exe" gives "dayvane".
    if (!product) product = cleaned(QFileInfo(names.executablePath).completeBaseName());
    if (!product) return std::nullopt;
    const std::optional<QString> company = cleaned(names.company);
    QString folder = base;
    if (company) folder += QLatin1Char('/') + *company;
    folder += QLatin1Char('/') + *product;
    return folder;
}

std::optional<QString> userSettingsFolder() {
    if (!installedNames) return std::nullopt;
    const std::optional<QString> base = userConfigBase();
    if (!base) return std::nullopt;
    std::optional<QString> folder = settingsFolderBelow(*base, *installedNames);
    // mkpath creates missing parents as well.
    if (folder) QDir().mkpath(*folder);
    return folder;
}

}  // namespace dayvane
