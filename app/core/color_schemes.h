// The three colour themes. Every colour on every screen comes from the active scheme record,
// never from the widget toolkit's palette.
//
// Colours are 32-bit ARGB (alpha in the top byte). A role "at alpha N" is withAlpha(role, N).
#pragma once

#include <cstdint>
#include <memory>

namespace dayvane {

enum class ColorMode { pink = 0, dark = 1, professional = 2 };

// The index stored in the preferences file; any other index reads as pink.
ColorMode colorModeFromIndex(long long index);

class AppColorScheme {
public:
    virtual ~AppColorScheme() = default;

    const uint32_t calendarBackground;
    const uint32_t todayHighlight;
    const uint32_t gridLine;
    const uint32_t sectionHeaderBackground;
    const uint32_t tileBackground;
    const uint32_t primaryText;
    const uint32_t placeholderText;
    const uint32_t listBackground;
    const uint32_t dialogBackground;
    const uint32_t dialogText;
    const uint32_t tileText;
    const uint32_t divider;

protected:
    AppColorScheme(uint32_t calendarBackground, uint32_t todayHighlight, uint32_t gridLine,
                   uint32_t sectionHeaderBackground, uint32_t tileBackground, uint32_t primaryText,
                   uint32_t placeholderText, uint32_t listBackground, uint32_t dialogBackground,
                   uint32_t dialogText, uint32_t tileText, uint32_t divider)
        : calendarBackground(calendarBackground), todayHighlight(todayHighlight), gridLine(gridLine),
          sectionHeaderBackground(sectionHeaderBackground), tileBackground(tileBackground),
          primaryText(primaryText), placeholderText(placeholderText), listBackground(listBackground),
          dialogBackground(dialogBackground), dialogText(dialogText), tileText(tileText), divider(divider) {}
};

class PinkColors final : public AppColorScheme {
public:
    PinkColors()
        : AppColorScheme(0xFFF7D6F7, 0xFFFFFFFF, 0xFFADD8E6, 0xFFF7F7B6, 0xFFB6D6F7, 0xFF1A237E,
                         0xFFF44336, 0xFFE0F0FF, 0xFFF7D6F7, 0xFF1A237E, 0xDD000000, 0x61000000) {}
};

class DarkColors final : public AppColorScheme {
public:
    DarkColors()
        : AppColorScheme(0xFF16213E, 0xFF2A2A4A, 0xFF4A4A6A, 0xFF1A1A3E, 0xFF0F3460, 0xFFE8E8FF,
                         0xFFFF6B6B, 0xFF0D1117, 0xFF1A1A2E, 0xFFE8E8FF, 0xB3FFFFFF, 0x3DFFFFFF) {}
};

class ProfessionalColors final : public AppColorScheme {
public:
    ProfessionalColors()
        : AppColorScheme(0xFFF5F6FA, 0xFFE8F0FE, 0xFFBBDEFB, 0xFFE3F2FD, 0xFFE8EAF6, 0xFF1A237E,
                         0xFFE53935, 0xFFFAFAFA, 0xFFF5F6FA, 0xFF2C3E50, 0xDD000000, 0xFFBDBDBD) {}
};

// A new record on every call, even for the same mode: a new object is what tells the provider's
// dependants to redraw.
std::shared_ptr<const AppColorScheme> getColorScheme(ColorMode mode);

// Whether two records hold the same twelve colours.
bool sameColors(const AppColorScheme& a, const AppColorScheme& b);

// A new record whose every role lies the fraction `t` (clamped to [0, 1]) of the way from `from`
// to `to`, each of alpha, red, green and blue interpolated linearly and rounded: t = 0 gives the
// colours of `from`, t = 1 those of `to`. All twelve roles use the same `t`.
std::shared_ptr<const AppColorScheme> lerpColorScheme(const AppColorScheme& from, const AppColorScheme& to, double t);

// One colour the fraction `t` (clamped to [0, 1]) of the way from `from` to `to`, channel by channel.
uint32_t lerpColor(uint32_t from, uint32_t to, double t);

// The role's red, green and blue with the alpha byte replaced by `alpha` (0..255).
constexpr uint32_t withAlpha(uint32_t argb, uint32_t alpha) { return (argb & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24); }

}  // namespace dayvane
