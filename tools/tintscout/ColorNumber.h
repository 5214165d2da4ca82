#pragma once

#include <QColor>
#include <QString>

namespace kj::tintscout {

// A colour as the colour settings of jukebox.ini write it: red + 256 x green + 65536 x blue
// in plain decimal digits (red 255, green 65280, blue 16711680, white 16777215, black 0).
// Alpha plays no part.
QString colorNumber(const QColor& color);

} // namespace kj::tintscout
