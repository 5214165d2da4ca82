// Colour values (0x00BBGGRR, red in the low byte) to and from Qt colours.
#pragma once

#include "jukebox/core/SettingValues.h"

#include <QColor>

namespace kj {

inline QColor ToQColor(ColorValue c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

inline ColorValue ToColorValue(QColor c) {
    return ColorValue(c.red()) | ColorValue(c.green()) << 8 | ColorValue(c.blue()) << 16;
}

inline constexpr ColorValue kRed = 0x0000FF;
inline constexpr ColorValue kWhite = 0xFFFFFF;
inline constexpr ColorValue kBlack = 0x000000;

} // namespace kj
