// The per-user base folder below which programs keep their settings: one implementation per
// platform (linux/, windows/), chosen by CMake.
//
// Thread: any. Failure: std::nullopt when the platform names no such folder; never throws.
#pragma once

#include <QString>

#include <optional>

namespace dayvane {

// Linux: $XDG_CONFIG_HOME when it is an absolute path, otherwise $HOME/.config.
// Windows: the roaming application-data known folder (%APPDATA%).
std::optional<QString> userConfigBase();

}  // namespace dayvane
