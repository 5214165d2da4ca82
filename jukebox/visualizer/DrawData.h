#pragma once

// The ten visualization modes: one captured buffer drawn onto the two side panes.

#include "jukebox/visualizer/PaneCanvas.h"
#include "jukebox/visualizer/VisualizerState.h"

namespace kj::visualizer {

// The effect timers a mode runs: every mode but 8 the colour cycler, mode 8 the bubbles. A mode
// outside 0..9 changes none.
Timers switchTimers(std::int16_t Visnum, Timers now);

// Draws the buffer in mode state.Visnum and switches state.timers for it. Mode 9 also keeps
// state.albumss in step with the front cover. The driver calls this once per captured
// buffer.
void DrawData(VisualizerState& state, CaptureBuffer buffer, PaneCanvas& picleft,
              PaneCanvas& picright);

} // namespace kj::visualizer
