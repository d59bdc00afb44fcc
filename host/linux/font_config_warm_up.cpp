#include "font_config_warm_up.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

FontConfigWarmUp::FontConfigWarmUp() {
    try {
        // FcInit publishes the loaded configuration atomically; a UI thread that asks before the
        // load has finished loads one itself, and one of the two is dropped.
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: the configuration is loaded when the UI first needs it.
    }
}

FontConfigWarmUp::~FontConfigWarmUp() {
    if (thread_.joinable()) thread_.join();
}
