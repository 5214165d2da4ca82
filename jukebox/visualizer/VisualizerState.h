#pragma once

// Everything the visualizer's drawing and its five effect timers read and change, under the
// names the main window gives them. The visualizer's driver owns one for the whole run.

#include "platform/capture/CaptureFormat.h"

#include <QImage>
#include <QSizeF>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

namespace kj::visualizer {

// A colour value as the settings file writes it: red in the low byte, then green, then blue.
using ColourValue = std::uint32_t;

inline QRgb toQRgb(ColourValue c) {
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
inline ColourValue toColourValue(QRgb c) {
    return static_cast<ColourValue>(qRed(c)) | static_cast<ColourValue>(qGreen(c)) << 8 |
           static_cast<ColourValue>(qBlue(c)) << 16;
}

// One captured buffer: 256 frames of stereo unsigned 8-bit, left sample first, 128 is silence.
using CaptureBuffer = std::span<const std::uint8_t, capture::kBufferBytes>;

// Which effect timers run. The window mirrors these onto its timers after DrawData and after
// each effect tick, since both switch them.
struct Timers {
    bool Timer1 = false;      // colour cycler and cover scroller
    bool Timer2 = false;      // bubble mover
    bool TL = false;          // bubble painter, band window sliding right
    bool TR = false;          // bubble painter, band window sliding back
    bool timbubcheck = false; // bubble starter
    bool operator==(const Timers&) const = default;
};

// A number in [0, 1): a fresh one on every call.
using Random = std::function<double()>;
// A generator seeded once from the clock.
Random clockRandom();

struct VisualizerState {
    std::int16_t Visnum = 0;

    // Settings of section "Visualizations" ("Number of Colors", "Speed", "Adjustment Buffer"),
    // already converted to numbers by the settings reader.
    double xColor = 0;
    double xSpeed = 0;
    double xBuffer = 0;

    std::int32_t xCount = 0; // left edge of the band window of the bubble painters
    double visColorX1 = 0;   // sampling positions along the band
    double viscolorX2 = 0;
    ColourValue visColor = 0; // the two cycled drawing colours
    ColourValue visColor2 = 0;
    double AlbumX = 0; // scroll position of the covers in mode 9
    double albumY = 0;
    std::array<float, 6> BubbleX{}; // bubbles 0, 2, 4 in picleft; 1, 3, 5 in picright
    std::array<float, 6> BubbleY{};

    Timers timers;

    // fg2: the colour-band picture at its natural size, read along row 10; L: the width of fg,
    // the band length the cycler and the band window run along.
    QImage fg2;
    double L = 0;

    // bub: the bubble picture (white is transparent); image1: the size a bubble is drawn at,
    // 252 x 228 twips.
    QImage bub;
    QSizeF image1{252.0 / 15.0, 228.0 / 15.0};

    // The covers of the album playing (set by the cover lookup) and the scroller's copy.
    QImage AlbumCover;
    QImage AlbumCoverB;
    QImage albumss;
};

} // namespace kj::visualizer
