// The app library's two exported entry points; everything else in data/app.so is hidden.
#include "dayvane/app_binding.h"

#include "entry_sequence.h"
#include "registration_hook.h"
#include "uncaught_errors.h"

extern "C" {

DAYVANE_APP_EXPORT void DayvaneAppRegisterPlugins(const DayvaneAppBinding* binding) {
    dayvane::runGuardedRegistrations(dayvane::appPluginRegistrations(binding));
}

DAYVANE_APP_EXPORT void DayvaneAppMain(const DayvaneAppBinding* binding) {
    dayvane::setUncaughtErrorHandler([binding](const QString& description) {
        binding->report_uncaught_error(binding->engine, description.toUtf8().constData());
    });
    dayvane::runDetached(dayvane::startApp(binding, dayvane::showStartFailureAndExit));
}

}  // extern "C"
