/*
 * Recognises a start at login by an exact match of the background option among the arguments.
 */
#include "background_policy.h"

#include <algorithm>

namespace dayvane {

bool IsBackgroundStart(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), kBackgroundOption) != arguments.end();
}

}  // namespace dayvane
