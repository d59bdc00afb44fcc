// The app's registration hook: installs the app-side parts of the platform services the screens
// use (per-user folder lookup, preferences store, URL launcher client), each in its own guard.
//
// Thread: the UI thread, once, before the entry sequence. Failure: a registration that throws is
// reported as one line on standard output, and the next one still runs.
#pragma once

#include "dayvane/app_binding.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace dayvane {

// The dependency manifest named in the failure line.
inline constexpr const char* kDependencyManifest = "app/entry/CMakeLists.txt";

using AppPluginRegistration = std::pair<std::string, std::function<void()>>;

// Runs each registration in order, each in its own guard.
void runGuardedRegistrations(const std::vector<AppPluginRegistration>& registrations);

// The app's registrations for `binding`, in order.
std::vector<AppPluginRegistration> appPluginRegistrations(const DayvaneAppBinding* binding);

}  // namespace dayvane
