/*
 * Keeps the four placement numbers as registry values under one HKEY_CURRENT_USER subkey. They are
 * read and written in the order of kValueNames, which matches the StoredPlacement fields left,
 * top, width, height.
 */
#include "registry_placement_store.h"

#include <windows.h>

#include <utility>

namespace dayvane {

namespace {

constexpr const wchar_t* kValueNames[] = {L"windowLeft", L"windowTop", L"windowWidth", L"windowHeight"};

}  // namespace

RegistryPlacementStore::RegistryPlacementStore(std::wstring subkey) : _subkey(std::move(subkey)) {}

PlacementStore::ReadResult RegistryPlacementStore::Read(StoredPlacement* out) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, _subkey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return ReadResult::kNoStore;
    }
    int32_t* const targets[] = {&out->left, &out->top, &out->width, &out->height};
    // Values land in a local copy first, so `out` changes only when all four were read. A missing
    // key gives kNoStore; any missing or wrong-sized value gives kFailed.
    StoredPlacement read;
    int32_t* const readTargets[] = {&read.left, &read.top, &read.width, &read.height};
    for (size_t i = 0; i < 4; ++i) {
        // One 4-byte buffer for every value; the stored type is not examined, only its size.
        DWORD buffer = 0;
        DWORD size = sizeof(buffer);
        if (::RegQueryValueExW(key, kValueNames[i], nullptr, nullptr, reinterpret_cast<BYTE*>(&buffer), &size) !=
                ERROR_SUCCESS ||
            size != sizeof(buffer)) {
            ::RegCloseKey(key);
            return ReadResult::kFailed;
        }
        *readTargets[i] = static_cast<int32_t>(buffer);
    }
    ::RegCloseKey(key);
    for (size_t i = 0; i < 4; ++i) *targets[i] = *readTargets[i];
    return ReadResult::kOk;
}

bool RegistryPlacementStore::Write(const StoredPlacement& values) {
    HKEY key = nullptr;
    // The key is created when missing. Once it is open, Write returns true whatever each
    // RegSetValueExW returned.
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, _subkey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS) {
        return false;
    }
    const int32_t numbers[] = {values.left, values.top, values.width, values.height};
    for (size_t i = 0; i < 4; ++i) {
        const DWORD value = static_cast<DWORD>(numbers[i]);
        ::RegSetValueExW(key, kValueNames[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    }
    ::RegCloseKey(key);
    return true;
}

}  // namespace dayvane
