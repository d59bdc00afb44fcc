/*
 * Table-driven check of cleanStorageName: each case pairs an input with the cleaned name, or with
 * nullopt when nothing usable remains, and SCOPED_TRACE labels any failing comparison with the
 * case's name.
 */
#include "storage_name.h"

#include <gtest/gtest.h>

namespace dayvane {

namespace {

TEST(StorageName, CleansCompanyAndProductNames) {
    struct Case {
        const char* name;
        std::u16string input;
        // nullopt stands for "no name at all", as for empty input or input of only blanks or only
        // points.
        std::optional<std::u16string> expected;
    };
    const Case cases[] = {
        {"plain", u"com.quenmoor", u"com.quenmoor"},
        {"nine reserved characters", u"a<b>c:d\"e/f\\g|h?i*j", u"a_b_c_d_e_f_g_h_i_j"},
        {"trailing blanks then points", u"dayvane. . ", u"dayvane. "},
        {"trailing points", u"dayvane...", u"dayvane"},
        {"only blanks is no name", u"   ", std::nullopt},
        {"only points is no name", u"...", std::nullopt},
        {"empty is no name", u"", std::nullopt},
        {"cut at 255", std::u16string(300, u'x'), std::u16string(255, u'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cleanStorageName(c.input), c.expected);
    }
}

}  // namespace

}  // namespace dayvane
