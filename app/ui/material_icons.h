// Icons drawn from the Material Icons font (Debian package fonts-material-design-icons-iconfont),
// by code point. Without the font installed the icons show as unknown glyphs; nothing fails.
#pragma once

#include <QChar>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>

namespace dayvane {

namespace material_icons {

inline constexpr char16_t calendarToday = 0xe935;
inline constexpr char16_t accessTime = 0xe192;
inline constexpr char16_t deleteOutline = 0xe92e;
inline constexpr char16_t chatBubble = 0xe0ca;
inline constexpr char16_t chatBubbleOutline = 0xe0cb;
inline constexpr char16_t repeat = 0xe040;
inline constexpr char16_t repeatOn = 0xe9d6;
inline constexpr char16_t musicNote = 0xe405;
inline constexpr char16_t musicOff = 0xe440;
inline constexpr char16_t notificationsActive = 0xe7f7;
inline constexpr char16_t notificationsOff = 0xe7f6;
inline constexpr char16_t check = 0xe5ca;
inline constexpr char16_t radioButtonChecked = 0xe837;
inline constexpr char16_t radioButtonUnchecked = 0xe836;

inline QString glyph(char16_t codePoint) { return QString(QChar(codePoint)); }

// The icon font at `pixelSize`.
inline QFont font(int pixelSize) {
    QFont f(QStringLiteral("Material Icons"));
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// The glyph drawn in `color` as an icon of `pixelSize` (sharp at device pixel ratio `dpr`).
QIcon icon(char16_t codePoint, QColor color, int pixelSize, qreal dpr = 2.0);

}  // namespace material_icons

}  // namespace dayvane
