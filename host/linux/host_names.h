// The names the host is published under; the app names its per-user settings folder after them.
#pragma once

namespace dayvane {

inline constexpr const char* kCompanyName = "com.quenmoor";
inline constexpr const char* kProductName = "dayvane";

// The id of the desktop entry (com.quenmoor.dayvane.desktop), the AppStream metainfo and the icon.
inline constexpr const char* kAppId = "com.quenmoor.dayvane";

}  // namespace dayvane
