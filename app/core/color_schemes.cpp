#include "color_schemes.h"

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
