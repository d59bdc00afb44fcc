// The window placement kept per user in the registry: four REG_DWORD values "windowLeft",
// "windowTop", "windowWidth", "windowHeight" under HKEY_CURRENT_USER\<subkey>
// (Software\dayvane for the host). Negative numbers are stored in their two's-complement form.
//
// Thread: the host's UI thread. Failure: see PlacementStore; a value of another type that does
// not fit 4 bytes (a REG_QWORD, a long string) fails the read.
#pragma once

#include <string>

#include "window_placement.h"

namespace dayvane {

class RegistryPlacementStore : public PlacementStore {
public:
    static constexpr const wchar_t* kHostSubkey = L"Software\\dayvane";

    explicit RegistryPlacementStore(std::wstring subkey = kHostSubkey);

    ReadResult Read(StoredPlacement* out) override;
    bool Write(const StoredPlacement& values) override;

private:
    std::wstring _subkey;
};

}  // namespace dayvane
