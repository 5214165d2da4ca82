/*
 * Packs a colour's red, green and blue into one number, with red in the lowest byte.
 */
#include "tools/tintscout/ColorNumber.h"

namespace kj::tintscout {

QString colorNumber(const QColor& color) {
    const QColor rgb = color.toRgb();
    // Orange (255, 128, 0) gives 255 + 128 x 256 = 33023.
    const quint32 value =
        quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16;
    return QString::number(value);
}

} // namespace kj::tintscout
