/*
 * Works out the per-user preferences folder. FindPreferencesFolder takes the roaming AppData path
 * and reads CompanyName and ProductName from the executable's version block. It cleans those names
 * with cleanStorageName and appends them below that path, creating the folder when the path is
 * short enough. ReadVersionNames also serves alone for the uncleaned names.
 */
#include "preferences_folder.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <vector>

#include "storage_name.h"

namespace dayvane {

namespace {

// A null name, or one that cleaning rejects, gives none. wchar_t and char16_t share a 16-bit width
// on Windows, so the text is reinterpreted, not converted.
std::optional<std::wstring> CleanName(const wchar_t* raw) {
    if (raw == nullptr) return std::nullopt;
    const std::optional<std::u16string> cleaned = cleanStorageName(reinterpret_cast<const char16_t*>(raw));
    if (!cleaned) return std::nullopt;
    return std::wstring(reinterpret_cast<const wchar_t*>(cleaned->data()), cleaned->size());
}

// The returned pointer leads into `block` and is valid only while `block` lives.
const wchar_t* VersionString(const std::vector<BYTE>& block, const wchar_t* name) {
    for (const wchar_t* table : {L"\\StringFileInfo\\040904e4\\", L"\\StringFileInfo\\040904b0\\"}) {
        const std::wstring query = std::wstring(table) + name;
        void* value = nullptr;
        UINT length = 0;
        if (::VerQueryValueW(block.data(), query.c_str(), &value, &length) && value != nullptr && length > 0) {
            return static_cast<const wchar_t*>(value);
        }
    }
    return nullptr;
}

// Drops the folder and the last extension: "C:\apps\dayvane.exe" gives "dayvane" and "a.b.exe"
// gives "a.b". A name whose only dot is its first character, like ".cfg", stays whole.
std::wstring FileStem(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

StorageNames ReadVersionNames(const std::wstring& executablePath) {
    StorageNames names;
    DWORD handle = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(executablePath.c_str(), &handle);
    if (size == 0) return names;
    std::vector<BYTE> block(size);
    if (!::GetFileVersionInfoW(executablePath.c_str(), 0, size, block.data())) return names;
    // Assigning to the optional copies the text into a wstring before `block` is freed.
    if (const wchar_t* company = VersionString(block, L"CompanyName")) names.company = company;
    if (const wchar_t* product = VersionString(block, L"ProductName")) names.product = product;
    return names;
}

StorageNames ReadStorageNames(const std::wstring& executablePath) {
    const StorageNames raw = ReadVersionNames(executablePath);
    StorageNames names;
    if (raw.company) names.company = CleanName(raw.company->c_str());
    if (raw.product) names.product = CleanName(raw.product->c_str());
    return names;
}

std::wstring ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // GetModuleFileNameW returns the buffer size when it had to truncate, so only a shorter
        // length means the path fit; otherwise the buffer doubles, 260 to 520 and on. A failure
        // returns 0 and so an empty path.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring PreferencesFolderBelow(const std::wstring& base, const StorageNames& names,
                                    const std::wstring& executablePath) {
    std::wstring path = base;
    if (names.company) path += L"\\" + *names.company;
    path += L"\\" + (names.product ? *names.product : FileStem(executablePath));
    // A longer path is still returned, but no folder is created for it.
    if (path.size() <= MAX_PATH) ::SHCreateDirectoryExW(nullptr, path.c_str(), nullptr);
    return path;
}

PreferencesFolder FindPreferencesFolder() {
    PreferencesFolder folder;
    wchar_t* roaming = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &roaming);
    if (FAILED(result)) {
        ::CoTaskMemFree(roaming);
        folder.error = result;
        // Only E_FAIL and E_INVALIDARG count as errors; every other failure means there is no
        // roaming location.
        folder.status = (result == E_FAIL || result == E_INVALIDARG) ? PreferencesFolder::Status::kError
                                                                      : PreferencesFolder::Status::kNoLocation;
        return folder;
    }
    const std::wstring base(roaming);
    ::CoTaskMemFree(roaming);
    const std::wstring executable = ExecutablePath();
    folder.path = PreferencesFolderBelow(base, ReadStorageNames(executable), executable);
    folder.status = PreferencesFolder::Status::kFound;
    return folder;
}

}  // namespace dayvane
