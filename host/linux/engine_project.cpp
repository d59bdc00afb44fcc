/*
 * Builds an EngineProject whose three paths append fixed names to the directory, for example
 * "data" → "data/assets"; the other fields keep their defaults.
 */
#include "engine_project.h"

namespace dayvane {

EngineProject MakeEngineProject(const std::u16string& dataDirectory) {
    EngineProject project;
    project.assetsPath = dataDirectory + u"/assets";
    project.icuDataPath = dataDirectory + u"/icudtl.dat";
    project.appLibraryPath = dataDirectory + u"/app.so";
    return project;
}

}  // namespace dayvane
