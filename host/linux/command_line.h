// The arguments the host hands on to the app, taken from argv before Qt sees (and strips) any.
//
// Thread: the main thread, before the QApplication exists. Failure: an argument that is not valid
// UTF-8 is passed as "" at its position; nothing is dropped.
#pragma once

#include "dayvane/utf8.h"

#include <string>
#include <vector>

namespace dayvane {

// argv[1..argc-1] in order (argv[0], the program itself, is dropped).
std::vector<std::string> CollectArguments(int argc, const char* const* argv);

}  // namespace dayvane
