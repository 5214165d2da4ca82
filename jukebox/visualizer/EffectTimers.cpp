/*
 * Holds the five effect ticks, the bubble geometry and the boot's seed, all working on one shared
 * VisualizerState. Timer1Tick moves the band's two sampling positions and the cover scroll, and
 * Timer2Tick lifts the bubbles. timbubcheckTick hands control to TL only when neither painter
 * runs. TLTick and TRTick then pass control back and forth through state.timers as xCount climbs
 * past L or drops to xSpeed. Every random draw comes from the clock-seeded function made by
 * clockRandom.
 */
#include "jukebox/visualizer/EffectTimers.h"

#include "jukebox/visualizer/ColourBand.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

namespace kj::visualizer {
namespace {

constexpr QRgb kWhite = qRgb(255, 255, 255);

// A non-finite value gives 0, and the clamp keeps the cast to int defined for huge values.
int nearest(double v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e9, 1.0e9)));
}

// xCount is a 32-bit integer: a step that would leave its range stops at the edge.
std::int32_t nearest32(double v) {
    // Only NaN gives 0; the infinities clamp to the range's edges.
    if (std::isnan(v))
        return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::nearbyint(std::clamp(v, lo, hi)));
}

void drawBubble(const VisualizerState& st, int k, std::uint8_t b, PaneCanvas& pane) {
    const QRect source(0, 0, nearest(st.bub.width()), nearest(st.bub.height()));
    pane.transparentPicture(st.bub, bubbleRect(st, k, b), source, kWhite);
}

void paintBubbles(const VisualizerState& st, std::initializer_list<int> left,
                  std::initializer_list<int> right, std::uint8_t b, PaneCanvas& picleft,
                  PaneCanvas& picright) {
    paintBandWindow(st.fg2, st.xCount, picleft);
    paintBandWindow(st.fg2, st.xCount, picright);
    for (int k : left)
        drawBubble(st, k, b, picleft);
    for (int k : right)
        drawBubble(st, k, b, picright);
}

} // namespace

Random clockRandom() {
    auto engine = std::make_shared<std::mt19937>(static_cast<std::mt19937::result_type>(
        std::chrono::system_clock::now().time_since_epoch().count()));
    // The engine sits behind a shared pointer, so copies of the returned Random draw from one
    // sequence of uniform doubles in [0, 1).
    return [engine] { return std::generate_canonical<double, 32>(*engine); };
}

void Timer1Tick(VisualizerState& st, PaneMeasures picleft, const Random& random) {
    const double limit = st.L - st.xSpeed;
    // A position that is 0 or would pass L restarts just past xSpeed. With L=100 and xSpeed=3, 98
    // exceeds 97 and becomes 4.
    if (st.visColorX1 > limit || st.visColorX1 == 0)
        st.visColorX1 = st.xSpeed + 1;
    else
        st.visColorX1 += st.xSpeed;
    if (st.viscolorX2 > limit || st.viscolorX2 == 0)
        st.viscolorX2 = st.xSpeed + picleft.OW;
    else
        st.viscolorX2 += st.xSpeed;
    st.visColor = bandColour(st.fg2, st.visColorX1, kBandRow, kNoBandColour);
    st.visColor2 = bandColour(st.fg2, st.viscolorX2, kBandRow, kNoBandColour2);

    const double aw = st.albumss.width(), ah = st.albumss.height();
    // The cover slides left one pixel a tick until it is its own width plus two outer widths past
    // the edge. It then restarts at the right with a random vertical offset in (-ah, 0].
    if (st.AlbumX > -(aw + 2.0 * picleft.OW)) {
        st.AlbumX -= 1;
    } else {
        st.AlbumX = picleft.OW;
        st.albumY = -(random() * ah);
    }
}

void Timer2Tick(VisualizerState& st, PaneMeasures picleft, const Random& random) {
    const double IW = st.image1.width();
    const float IH = static_cast<float>(st.image1.height()); // compared as the bubbles' floats
    for (int k = 0; k < 6; ++k) {
        if (st.BubbleY[k] > -IH) {
            st.BubbleY[k] -= 1;
        } else {
            // A restarted bubble starts below the pane, at a height in [OH, 2·OH).
            st.BubbleY[k] = static_cast<float>(picleft.OH + random() * picleft.OH);
            st.BubbleX[k] = static_cast<float>((random() * picleft.OW - IW) / 2);
        }
    }
}

void timbubcheckTick(VisualizerState& st, PaneMeasures picright, const Random& random) {
    if (st.timers.TL || st.timers.TR)
        return;
    st.timers.TL = true;
    st.timers.timbubcheck = false;
    const double IW = st.image1.width();
    // This order decides which bubble gets which random draws.
    for (int k : {1, 0, 2, 3, 4, 5}) {
        st.BubbleY[k] = static_cast<float>(random() * picright.OH);
        st.BubbleX[k] = static_cast<float>((random() * picright.OW - IW) / 2);
    }
}

void TLTick(VisualizerState& st, CaptureBuffer buffer, PaneCanvas& picleft, PaneCanvas& picright) {
    // TL hands over to TR on the tick xCount passes L, and xCount still advances on that tick.
    if (st.L >= st.xCount) {
        paintBubbles(st, {0, 2, 4}, {1, 3, 5}, buffer[1], picleft, picright);
    } else {
        st.timers.TL = false;
        st.timers.TR = true;
    }
    // With xCount at INT32_MAX-1 and xSpeed 5, the sum clamps to INT32_MAX.
    st.xCount = nearest32(st.xCount + st.xSpeed);
}

void TRTick(VisualizerState& st, CaptureBuffer buffer, PaneCanvas& picleft, PaneCanvas& picright) {
    if (st.xCount > st.xSpeed) {
        paintBubbles(st, {0}, {1}, buffer[1], picleft, picright);
    } else {
        st.timers.TL = true;
        st.timers.TR = false;
    }
    st.xCount = nearest32(st.xCount - st.xSpeed);
}

QRect bubbleRect(const VisualizerState& st, int k, std::uint8_t b) {
    const double BW = st.bub.width();
    // The bubble shifts right by b/510 of its width, so b=255 gives half a width. Its size comes
    // from image1, not bub.
    return {nearest(st.BubbleX[k] + BW * b / 510.0), nearest(st.BubbleY[k]),
            nearest(st.image1.width()), nearest(st.image1.height())};
}

void seedFirstBubble(VisualizerState& st, PaneMeasures picright, const Random& random) {
    st.BubbleX[0] = static_cast<float>(random() * picright.OW / 2);
}

} // namespace kj::visualizer
