/*
 * Copies argv[1..argc-1] into strings in order. An argument that is null or not valid UTF-8
 * becomes an empty string at the same position, so later indices still line up.
 */
#include "command_line.h"

namespace dayvane {

std::vector<std::string> CollectArguments(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument && IsValidUtf8(argument)) {
            arguments.emplace_back(argument);
        } else {
            arguments.emplace_back();
        }
    }
    return arguments;
}

}  // namespace dayvane
