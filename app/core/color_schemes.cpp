/*
 * Maps stored preference indexes to colour modes, builds a fresh scheme record on each request,
 * and compares or blends two records role by role. Blending runs lerpColor once for each of the
 * twelve roles, packaged in a BlendedColors record that lerpColorScheme hands out as a shared
 * pointer to const.
 */
#include "color_schemes.h"

#include <algorithm>
#include <cmath>

namespace dayvane {

// Only 1 and 2 name a non-default mode; 0, negatives and larger values all fall to pink.
ColorMode colorModeFromIndex(long long index) {
    switch (index) {
        case 1: return ColorMode::dark;
        case 2: return ColorMode::professional;
        default: return ColorMode::pink;
    }
}

std::shared_ptr<const AppColorScheme> getColorScheme(ColorMode mode) {
    switch (mode) {
        case ColorMode::professional: return std::make_shared<ProfessionalColors>();
        case ColorMode::dark: return std::make_shared<DarkColors>();
        default: return std::make_shared<PinkColors>();
    }
}

namespace {

// A record between two schemes, shown while the app changes theme.
class BlendedColors final : public AppColorScheme {
public:
    // Each role is interpolated with the same t and passed in the base constructor's argument
    // order, so the role positions here must match AppColorScheme's constructor.
    BlendedColors(const AppColorScheme& a, const AppColorScheme& b, double t)
        : AppColorScheme(lerpColor(a.calendarBackground, b.calendarBackground, t),
                         lerpColor(a.todayHighlight, b.todayHighlight, t), lerpColor(a.gridLine, b.gridLine, t),
                         lerpColor(a.sectionHeaderBackground, b.sectionHeaderBackground, t),
                         lerpColor(a.tileBackground, b.tileBackground, t), lerpColor(a.primaryText, b.primaryText, t),
                         lerpColor(a.placeholderText, b.placeholderText, t),
                         lerpColor(a.listBackground, b.listBackground, t),
                         lerpColor(a.dialogBackground, b.dialogBackground, t),
                         lerpColor(a.dialogText, b.dialogText, t), lerpColor(a.tileText, b.tileText, t),
                         lerpColor(a.divider, b.divider, t)) {}
};

}  // namespace

uint32_t lerpColor(uint32_t from, uint32_t to, double t) {
    // Clamping keeps each channel within 0..255, so the shifted result never spills into a
    // neighbouring byte.
    t = std::clamp(t, 0.0, 1.0);
    uint32_t result = 0;
    // Shifts 0, 8, 16 and 24 visit blue, green, red and alpha. Example: channels 0x00 and 0xFF at
    // t = 0.5 give lround(127.5) = 128, which is 0x80.
    for (int shift = 0; shift <= 24; shift += 8) {
        const double a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
        result |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
    }
    return result;
}

bool sameColors(const AppColorScheme& a, const AppColorScheme& b) {
    return a.calendarBackground == b.calendarBackground && a.todayHighlight == b.todayHighlight &&
           a.gridLine == b.gridLine && a.sectionHeaderBackground == b.sectionHeaderBackground &&
           a.tileBackground == b.tileBackground && a.primaryText == b.primaryText &&
           a.placeholderText == b.placeholderText && a.listBackground == b.listBackground &&
           a.dialogBackground == b.dialogBackground && a.dialogText == b.dialogText && a.tileText == b.tileText &&
           a.divider == b.divider;
}

std::shared_ptr<const AppColorScheme> lerpColorScheme(const AppColorScheme& from, const AppColorScheme& to, double t) {
    return std::make_shared<BlendedColors>(from, to, t);
}

}  // namespace dayvane
