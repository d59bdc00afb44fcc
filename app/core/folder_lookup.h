// Where the per-user settings of this app live.
//
// The company and product names belong to the host program (compiled into the Linux host, the
// version block on Windows); the app's registration hook hands them over once with
// installFolderLookup before anything reads preferences. Both names are cleaned with
// cleanStorageName; a missing product name is replaced by the executable's file name without its
// extension, and a missing company name leaves out the company level.
//
// On Linux the base folder is $XDG_CONFIG_HOME, or ~/.config when that is unset, empty or not an
// absolute path (as the XDG base directory rules say). With the host's names the folder is
// ~/.config/com.quenmoor/dayvane. On Windows it is the roaming application-data folder
// (%APPDATA%\com.quenmoor\dayvane); user_config_base.h is the seam between the two.
//
// Thread: the UI thread. Failure: no location (std::nullopt) when no base folder can be found or
// no names were installed; never throws.
#pragma once

#include "scoped_slot.h"

#include <QString>

#include <optional>

namespace dayvane {

struct FolderNames {
    std::optional<QString> company;  // raw, before cleaning; nullopt or empty when unknown
    std::optional<QString> product;  // likewise
    QString executablePath;          // the running program, used when the product name is missing
};

// Installs the host's names; later lookups use them. Replaces earlier names.
void installFolderLookup(FolderNames names);
// Drops the installed names (tests); lookups then have no location.
void uninstallFolderLookup();
// Replaces the installed names (nullopt: none, as uninstallFolderLookup) and returns the previous
// ones.
std::optional<FolderNames> replaceFolderLookup(std::optional<FolderNames> names);
// Installs names for the lifetime of the guard and restores the previous ones afterwards.
using ScopedFolderLookup = ScopedSlot<std::optional<FolderNames>, &replaceFolderLookup>;

// The folder below `base` for `names`: base/company/product, or base/product without a company.
// nullopt when neither a product name nor an executable name is left after cleaning.
std::optional<QString> settingsFolderBelow(const QString& base, const FolderNames& names);

// The per-user settings folder for the installed names, created with its parents when it does
// not exist yet. nullopt when there is no location.
std::optional<QString> userSettingsFolder();

}  // namespace dayvane
