// The command-line converter: arguments the host hands on to the app as UTF-8.
//
// The input is split at NUL bytes into argv[1..]. Properties: every argument keeps its position;
// it is passed unchanged exactly when it is valid UTF-8 (judged independently by Qt's decoder:
// valid text survives a decode/encode round trip byte for byte), and as "" otherwise.
#include "command_line.h"
#include "fuzz_support.h"

#include <string>
#include <vector>

namespace dayvane {

namespace {

bool QtAcceptsUtf8(const std::string& text) {
    const QByteArray bytes(text.data(), static_cast<qsizetype>(text.size()));
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

}  // namespace

}  // namespace dayvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace dayvane;
    std::vector<std::string> given;
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            given.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    given.push_back(current);

    std::vector<const char*> argv{"dayvane"};
    for (const std::string& argument : given) argv.push_back(argument.c_str());
    const std::vector<std::string> collected = CollectArguments(static_cast<int>(argv.size()), argv.data());

    fuzz::Check(collected.size() == given.size(), "one result per argument");
    for (size_t i = 0; i < given.size(); ++i) {
        const bool valid = QtAcceptsUtf8(given[i]);
        fuzz::Check(IsValidUtf8(given[i]) == valid, "the UTF-8 check agrees with Qt's decoder");
        fuzz::Check(collected[i] == (valid ? given[i] : std::string()), "valid text unchanged, invalid text empty");
    }
    return 0;
}
