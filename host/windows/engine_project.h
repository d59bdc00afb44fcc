// What the engine needs to start the app: where its files lie and the app's arguments.
// Built once by the entry point and copied into the window, which owns its copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dayvane {

struct EngineProject {
    std::wstring assetsPath;                    // <data>\assets
    std::wstring icuDataPath;                   // <data>\icudata.dat
    std::wstring appLibraryPath;                // <data>\app.so
    std::string entrypoint;                     // empty: the app's default entry
    std::vector<std::string> entrypointArguments;  // UTF-8
    int32_t settingA = 0;
    int32_t settingB = 0;

    // The paths below `dataDirectory`, as given (relative paths stay relative; the engine
    // resolves them against the executable's folder).
    static EngineProject ForDataDirectory(const std::wstring& dataDirectory) {
        EngineProject project;
        project.assetsPath = dataDirectory + L"\\assets";
        project.icuDataPath = dataDirectory + L"\\icudata.dat";
        project.appLibraryPath = dataDirectory + L"\\app.so";
        return project;
    }
};

}  // namespace dayvane
