// Arguments handed to the app: every one at its position, invalid UTF-8 as "".
#include "command_line.h"

#include <gtest/gtest.h>

namespace dayvane {

namespace {

// Each row pairs a byte string with whether IsValidUtf8 must accept it. The rejected rows cover a
// value past the top code point, a stray continuation byte, a cut-off sequence, overlong forms, an
// encoded surrogate and a single byte from a legacy encoding.
TEST(CommandLine, Utf8Validation) {
    const struct {
        const char* name;
        std::string text;
        bool valid;
    } cases[] = {
        {"ascii", "hello", true},
        {"empty", "", true},
        {"two-byte", "gr\xC3\xBC\xC3\x9F", true},
        {"four-byte emoji", "\xF0\x9F\x93\x85", true},
        {"largest code point", "\xF4\x8F\xBF\xBF", true},
        {"above U+10FFFF", "\xF4\x90\x80\x80", false},
        {"lone continuation byte", "a\x80", false},
        {"truncated sequence", "\xE2\x82", false},
        {"overlong slash", "\xC0\xAF", false},
        {"overlong three-byte", "\xE0\x80\xAF", false},
        {"encoded surrogate", "\xED\xA0\x80", false},
        {"latin-1 byte", "caf\xE9", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidUtf8(c.text), c.valid);
    }
}

TEST(CommandLine, ProgramPathDroppedAndInvalidArgumentsKeepTheirPlace) {
    const char* argv[] = {"/usr/bin/dayvane", "a", "caf\xE9", "b", ""};
    // With argc 5, argv[0] is skipped and the four remaining arguments come back in order. The
    // invalid one becomes an empty string rather than being dropped, so later positions still line
    // up. With argc 1 only the program path is there, which gives an empty list.
    EXPECT_EQ(CollectArguments(5, argv), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_TRUE(CollectArguments(1, argv).empty());
}

}  // namespace

}  // namespace dayvane
