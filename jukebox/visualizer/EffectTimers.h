#pragma once

// The tick bodies of the five effect timers: colour cycling, the cover scroll of mode 9 and the
// rising bubbles. Each works on the visualizer state; the painters also draw onto the panes.
// The driver calls them from the ticks of the window's timers of the same names, and the window
// then follows state.timers.

#include "jukebox/visualizer/PaneCanvas.h"
#include "jukebox/visualizer/VisualizerState.h"

namespace kj::visualizer {

// Colours cycled when no band loaded: a white drawing colour over a black background.
inline constexpr ColourValue kNoBandColour = 0xFFFFFF;
inline constexpr ColourValue kNoBandColour2 = 0x000000;
// The band is read along this row.
inline constexpr int kBandRow = 10;

// Colour cycler: advances both sampling positions, reads visColor and visColor2 from the band
// and moves the cover scroll. picleft: the left pane's measures.
void Timer1Tick(VisualizerState& state, PaneMeasures picleft, const Random& random);

// Bubble mover: each bubble rises a pixel, or starts again below picleft.
void Timer2Tick(VisualizerState& state, PaneMeasures picleft, const Random& random);

// Bubble starter: when neither painter runs, starts TL with fresh bubbles in picright.
void timbubcheckTick(VisualizerState& state, PaneMeasures picright, const Random& random);

// Bubble painters: the band window over both panes with the bubbles on top, TL while the window
// slides right, TR while it slides back. b, the bubbles' shift, is byte 1 of the buffer.
void TLTick(VisualizerState& state, CaptureBuffer buffer, PaneCanvas& picleft,
            PaneCanvas& picright);
void TRTick(VisualizerState& state, CaptureBuffer buffer, PaneCanvas& picleft,
            PaneCanvas& picright);

// Where bubble k is drawn for the right channel's first sample b.
QRect bubbleRect(const VisualizerState& state, int k, std::uint8_t b);

// The boot's last step: BubbleX(0) := a random offset in [0, half picright's outer width).
void seedFirstBubble(VisualizerState& state, PaneMeasures picright, const Random& random);

} // namespace kj::visualizer
