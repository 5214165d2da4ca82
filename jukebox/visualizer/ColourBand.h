#pragma once

// The colour-band picture: its set-up at boot, the colour reads of the cycler and the band
// window the bubble painters lay over the panes. Reads and windows past the picture's right
// edge wrap around to its start, so a band shorter than the settings ask for still cycles.

#include "jukebox/visualizer/PaneCanvas.h"
#include "jukebox/visualizer/VisualizerState.h"

namespace kj::visualizer {

// The boot's set-up: fg2 := the picture (a null picture when "colorbands.jpg" did not load),
// L := (OW + xBuffer) x xColor x 2, OW being picleft's outer width.
void setUpColourBand(VisualizerState& state, QImage colorbands, int OW);

// GetPixel on the band at (nearest(x), y), wrapping in both directions. Without a band, the
// fallback colour.
ColourValue bandColour(const QImage& band, double x, int y, ColourValue fallback);

// Paints the band from x = xCount, pane's outer width wide and the band's full height,
// stretched over the pane's outer size. Without a band, clears the pane to black.
void paintBandWindow(const QImage& band, std::int32_t xCount, PaneCanvas& pane);

} // namespace kj::visualizer
