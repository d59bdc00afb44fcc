/*
 * Builds the app's named plugin registrations from the binding and runs them in order. Each
 * registration is caught separately, so a throwing one becomes a single reported line and the rest
 * still run. They install folder lookup, the preferences store, the URL launcher and, only when
 * the host runs in the background, the background service.
 */
#include "registration_hook.h"

#include "channel_background_service.h"
#include "channel_url_launcher.h"
#include "folder_lookup.h"
#include "log_sink.h"
#include "platform_integration.h"
#include "preferences_store.h"

#include <exception>

namespace dayvane {

namespace {

void reportFailure(const std::string& plugin, const std::string& what) {
    writeLine("`" + plugin + "` threw an error: " + what +
              ". The app may not function as expected until you remove this plugin from " + kDependencyManifest);
}

}  // namespace

void runGuardedRegistrations(const std::vector<AppPluginRegistration>& registrations) {
    for (const auto& [name, registration] : registrations) {
        try {
            // A std::exception reports its what(); anything else thrown is reported as "unknown
            // error".
            registration();
        } catch (const std::exception& error) {
            reportFailure(name, error.what());
        } catch (...) {
            reportFailure(name, "unknown error");
        }
    }
}

std::vector<AppPluginRegistration> appPluginRegistrations(const DayvaneAppBinding* binding) {
    std::vector<AppPluginRegistration> registrations;
    registrations.emplace_back("folder_lookup", [binding] {
        FolderNames names;
        // A null or empty name leaves that field at its default. A null executable path becomes an
        // empty string.
        if (binding->company_name && *binding->company_name) names.company = QString::fromUtf8(binding->company_name);
        if (binding->product_name && *binding->product_name) names.product = QString::fromUtf8(binding->product_name);
        names.executablePath = QString::fromUtf8(binding->executable_path ? binding->executable_path : "");
        installFolderLookup(std::move(names));
    });
    registrations.emplace_back("preferences_store", [] { installPreferencesStore(); });
    registrations.emplace_back("url_launcher", [binding] {
        static ChannelUrlLauncher* launcher = nullptr;
        // The object is made once per process and reused if this registration runs again, so a
        // second run installs the same launcher.
        if (!launcher) launcher = new ChannelUrlLauncher(binding);
        UrlLauncher::install(launcher);
    });
    registrations.emplace_back("background", [binding] {
        if (!hostRunsInBackground()) return;
        static ChannelBackgroundService* service = nullptr;
        if (!service) service = new ChannelBackgroundService(binding);
        BackgroundService::install(service);
    });
    return registrations;
}

}  // namespace dayvane
