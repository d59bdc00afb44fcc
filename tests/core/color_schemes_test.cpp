/*
 * Checks the colour schemes: the twelve role colours and the concrete class that getColorScheme
 * returns for each ColorMode, a fresh object on each call, the mapping from a stored index to a
 * mode, alpha replacement, and blending of single colours and whole schemes. roles() flattens a
 * scheme into a fixed-order array, so a whole scheme compares, and prints on failure, as one
 * value. The interpolation cases pin down rounding and clamping. The scheme blend is then checked
 * role by role against lerpColor.
 */
#include "color_schemes.h"

#include <gtest/gtest.h>

#include <array>

namespace dayvane {

namespace {

// The order here is the order of every expected array below. A role added to the scheme is not
// checked until it is added here and to each case.
std::array<uint32_t, 12> roles(const AppColorScheme& s) {
    return {s.calendarBackground, s.todayHighlight, s.gridLine,     s.sectionHeaderBackground,
            s.tileBackground,     s.primaryText,    s.placeholderText, s.listBackground,
            s.dialogBackground,   s.dialogText,     s.tileText,     s.divider};
}

TEST(ColorSchemes, EachModeHasItsTwelveColours) {
    struct Case {
        const char* name;
        ColorMode mode;
        std::array<uint32_t, 12> expected;
    };
    const Case cases[] = {
        {"pink", ColorMode::pink,
         {0xFFF7D6F7, 0xFFFFFFFF, 0xFFADD8E6, 0xFFF7F7B6, 0xFFB6D6F7, 0xFF1A237E, 0xFFF44336, 0xFFE0F0FF,
          0xFFF7D6F7, 0xFF1A237E, 0xDD000000, 0x61000000}},
        {"dark", ColorMode::dark,
         {0xFF16213E, 0xFF2A2A4A, 0xFF4A4A6A, 0xFF1A1A3E, 0xFF0F3460, 0xFFE8E8FF, 0xFFFF6B6B, 0xFF0D1117,
          0xFF1A1A2E, 0xFFE8E8FF, 0xB3FFFFFF, 0x3DFFFFFF}},
        {"professional", ColorMode::professional,
         {0xFFF5F6FA, 0xFFE8F0FE, 0xFFBBDEFB, 0xFFE3F2FD, 0xFFE8EAF6, 0xFF1A237E, 0xFFE53935, 0xFFFAFAFA,
          0xFFF5F6FA, 0xFF2C3E50, 0xDD000000, 0xFFBDBDBD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(roles(*getColorScheme(c.mode)), c.expected);
    }
    // The colours alone could match across classes, so the concrete type behind each returned
    // pointer is checked separately.
    EXPECT_NE(dynamic_cast<const PinkColors*>(getColorScheme(ColorMode::pink).get()), nullptr);
    EXPECT_NE(dynamic_cast<const DarkColors*>(getColorScheme(ColorMode::dark).get()), nullptr);
    EXPECT_NE(dynamic_cast<const ProfessionalColors*>(getColorScheme(ColorMode::professional).get()), nullptr);
}

TEST(ColorSchemes, EveryCallMakesANewRecordWithEqualColours) {
    const auto first = getColorScheme(ColorMode::dark);
    const auto second = getColorScheme(ColorMode::dark);
    // Distinct addresses show that each call builds its own object rather than returning a shared
    // instance.
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(roles(*first), roles(*second));
}

TEST(ColorSchemes, StoredIndexOutsideTheThreeModesReadsAsPink) {
    EXPECT_EQ(colorModeFromIndex(0), ColorMode::pink);
    EXPECT_EQ(colorModeFromIndex(1), ColorMode::dark);
    EXPECT_EQ(colorModeFromIndex(2), ColorMode::professional);
    // Both 3 and -1 lie outside 0..2 and fall back to pink, so any out-of-range stored value still
    // yields a usable mode.
    EXPECT_EQ(colorModeFromIndex(3), ColorMode::pink);
    EXPECT_EQ(colorModeFromIndex(-1), ColorMode::pink);
}

TEST(ColorSchemes, WithAlphaReplacesOnlyTheAlphaByte) {
    // 77 is 0x4D and 179 is 0xB3. In every case the low 24 bits come through unchanged.
    EXPECT_EQ(withAlpha(0xFF1A237E, 77), 0x4D1A237Eu);
    EXPECT_EQ(withAlpha(0xFF1A237E, 179), 0xB31A237Eu);
    EXPECT_EQ(withAlpha(0xDD000000, 255), 0xFF000000u);
    EXPECT_EQ(withAlpha(0x3DFFFFFF, 0), 0x00FFFFFFu);
}

TEST(ColorSchemes, InterpolationMovesEveryRoleAndChannelByTheSameFraction) {
    struct Case {
        const char* name;
        uint32_t from, to;
        double t;
        uint32_t expected;
    };
    const Case cases[] = {
        {"start", 0xFFF7D6F7, 0xFF16213E, 0.0, 0xFFF7D6F7},
        {"end", 0xFFF7D6F7, 0xFF16213E, 1.0, 0xFF16213E},
        {"half way, rounded", 0xFF000000, 0xFFFF0301, 0.5, 0xFF800201},
        {"alpha too", 0x61000000, 0x3DFFFFFF, 0.25, 0x58404040},
        {"before the start clamps", 0xFF102030, 0xFF203040, -1.0, 0xFF102030},
        {"past the end clamps", 0xFF102030, 0xFF203040, 2.0, 0xFF203040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lerpColor(c.from, c.to, c.t), c.expected) << std::hex << lerpColor(c.from, c.to, c.t);
    }

    const PinkColors pink;
    const DarkColors dark;
    const auto from = roles(pink), to = roles(dark);
    // The scheme blend is compared with lerpColor for each role, so it must use the same rounding
    // and the same fraction for all twelve roles.
    const auto quarter = roles(*lerpColorScheme(pink, dark, 0.25));
    for (size_t i = 0; i < from.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(quarter[i], lerpColor(from[i], to[i], 0.25));
    }
    // At 0 and 1 the blend must reproduce the endpoint schemes exactly, with no rounding drift.
    EXPECT_TRUE(sameColors(*lerpColorScheme(pink, dark, 0.0), pink));
    EXPECT_TRUE(sameColors(*lerpColorScheme(pink, dark, 1.0), dark));
    EXPECT_FALSE(sameColors(pink, dark));
    // Pink and professional share some values, such as primaryText and tileText, so sameColors
    // must compare every role rather than stop at a match.
    EXPECT_FALSE(sameColors(pink, ProfessionalColors())) << "they differ in some roles only";
}

}  // namespace

}  // namespace dayvane
