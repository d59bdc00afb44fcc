// The per-user folder of the app's preferences file on Windows:
//   <roaming AppData>\<CompanyName>\<ProductName>
// with both names taken from the executable's version block and cleaned for use as folder names
// (cleanStorageName). A missing product name falls back to the executable's file name without
// its extension; a missing company name leaves that level out.
//
// Thread: any. Failure: see PreferencesFolder::Status.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace dayvane {

struct StorageNames {
    std::optional<std::wstring> company;  // cleaned; none when missing or empty after cleaning
    std::optional<std::wstring> product;
};

// CompanyName and ProductName of the version block of the file at `executablePath`, looked up
// for language 0409 with code page 04e4 first, then 04b0, as written (none when absent).
StorageNames ReadVersionNames(const std::wstring& executablePath);
// The same names cleaned for use as folder names (cleanStorageName).
StorageNames ReadStorageNames(const std::wstring& executablePath);

// The running executable's full path.
std::wstring ExecutablePath();

// `base`\company\product (or `base`\product), the product defaulting to the file name of
// `executablePath` without its extension. The folder and its parents are created when the whole
// path is at most MAX_PATH characters long; the path is returned either way.
std::wstring PreferencesFolderBelow(const std::wstring& base, const StorageNames& names,
                                    const std::wstring& executablePath);

struct PreferencesFolder {
    enum class Status {
        kFound,       // path names the folder
        kNoLocation,  // the system has no roaming folder: nothing can be stored
        kError,       // the lookup failed outright (E_FAIL or E_INVALIDARG); `error` holds it
    };
    Status status = Status::kNoLocation;
    std::wstring path;
    HRESULT error = S_OK;
};

// The folder for the running executable, below the roaming application-data known folder
// ({3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}, SHGetKnownFolderPath).
PreferencesFolder FindPreferencesFolder();

}  // namespace dayvane
