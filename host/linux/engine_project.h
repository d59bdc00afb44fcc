// What the engine needs to start the app, built once by the entry point and owned by value by
// the EngineHostWindow. Paths are relative; the engine resolves them against the executable's
// directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dayvane {

struct EngineProject {
    std::u16string assetsPath;
    std::u16string icuDataPath;
    std::u16string appLibraryPath;
    std::string entrypoint;                       // empty: the app's default entry
    std::vector<std::string> entrypointArguments; // UTF-8
    int32_t settingA = 0;
    int32_t settingB = 0;
};

// The project for a data directory ("data"): data/assets, data/icudtl.dat, data/app.so.
EngineProject MakeEngineProject(const std::u16string& dataDirectory);

}  // namespace dayvane
