// Which desktop settings make the title bar dark.
#include "desktop_theme_preference.h"

#include <gtest/gtest.h>

namespace dayvane {

namespace {

// Decide takes the three settings, each of which may not have been readable, and gives nullopt
// when none could be read. The rows show that a color scheme of prefer-dark means dark. A GTK
// theme counts as dark only when it ends in -dark or :dark. A portal appearance of 1 means dark,
// while 0 and 2 do not.
TEST(DesktopThemePreference, DecidesFromWhatCouldBeRead) {
    using S = std::optional<QString>;
    using U = std::optional<uint>;
    const struct {
        const char* name;
        S colorScheme;
        S gtkTheme;
        U appearance;
        std::optional<bool> dark;
    } cases[] = {
        {"nothing readable", {}, {}, {}, std::nullopt},
        {"prefer-dark", QStringLiteral("prefer-dark"), QStringLiteral("Adwaita"), {}, true},
        {"default scheme, light theme", QStringLiteral("default"), QStringLiteral("Adwaita"), {}, false},
        {"theme ending -dark", QStringLiteral("default"), QStringLiteral("Adwaita-dark"), {}, true},
        {"theme ending :dark", {}, QStringLiteral("Adwaita:dark"), {}, true},
        {"theme with dark inside only", {}, QStringLiteral("darkness"), {}, false},
        {"portal appearance dark", {}, {}, 1u, true},
        {"portal appearance light", {}, {}, 2u, false},
        {"portal no preference", {}, {}, 0u, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DesktopThemePreference::Decide(c.colorScheme, c.gtkTheme, c.appearance), c.dark);
    }
}

}  // namespace

}  // namespace dayvane
