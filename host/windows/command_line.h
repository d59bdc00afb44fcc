// The process's command line, handed on to the app as UTF-8.
//
// Thread: any; no state. Failure: an argument that is not valid UTF-16 becomes "" at its position,
// and a command line that cannot be split gives no arguments.
#pragma once

#include <string>
#include <vector>

namespace dayvane {

// UTF-16 to UTF-8, refusing invalid input (WC_ERR_INVALID_CHARS): an unpaired surrogate makes the
// whole result "". A null pointer gives "".
std::string ToUtf8(const wchar_t* utf16);

// Every argument of `commandLine` after the program path, split as CommandLineToArgvW splits
// them. The parameterless form reads the process's own command line (GetCommandLineW).
std::vector<std::string> CollectArguments(const wchar_t* commandLine);
std::vector<std::string> CollectArguments();

}  // namespace dayvane
