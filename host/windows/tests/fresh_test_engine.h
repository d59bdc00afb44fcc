// A test engine created as the host would create it for the data directory "data", after a reset
// of the engine's counters and logs. Header-only, so that tests that load the plugins on demand
// (and link no host code) can use it too.
//
// Thread: the test's UI thread. Failure: nullptr when the test engine refuses the properties.
#pragma once

#include "dayvane/engine.h"
#include "test_engine_control.h"

namespace dayvane {

namespace test {

inline DayvaneEngineRef CreateFreshTestEngine() {
    DayvaneTestEngineReset();
    DayvaneEngineProperties properties{};
    properties.struct_size = sizeof(properties);
    properties.assets_path = u"data\\assets";
    properties.icu_data_path = u"data\\icudata.dat";
    properties.app_library_path = u"data\\app.so";
    return DayvaneEngineCreate(&properties);
}

}  // namespace test

}  // namespace dayvane
