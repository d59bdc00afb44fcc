// Turns a company or product name into a folder name for the per-user preferences folder.
// Standard C++ only, so the Win32 host (built without Qt) compiles the same rule.
#pragma once

#include <optional>
#include <string>

namespace dayvane {

// Replaces each of < > : " / \ | ? * with "_", trims trailing white space, removes trailing
// points, and cuts the result to 255 characters. An empty result means "no name" (nullopt).
std::optional<std::u16string> cleanStorageName(const std::u16string& name);

}  // namespace dayvane
