#include "jukebox/visualizer/ColourBand.h"

#include <algorithm>
#include <cmath>

namespace kj::visualizer {
namespace {

// x mod n in 0..n-1, for negative x as well.
long long wrap(long long x, long long n) {
    return ((x % n) + n) % n;
}

long long nearestWhole(double x) {
    if (!std::isfinite(x))
        return 0;
    return static_cast<long long>(std::nearbyint(std::clamp(x, -1.0e15, 1.0e15)));
}

} // namespace

void setUpColourBand(VisualizerState& state, QImage colorbands, int OW) {
    state.fg2 = std::move(colorbands);
    state.L = (OW + state.xBuffer) * state.xColor * 2;
}

ColourValue bandColour(const QImage& band, double x, int y, ColourValue fallback) {
    if (band.isNull())
        return fallback;
    const int bx = static_cast<int>(wrap(nearestWhole(x), band.width()));
    const int by = static_cast<int>(wrap(y, band.height()));
    return toColourValue(band.pixel(bx, by));
}

void paintBandWindow(const QImage& band, std::int32_t xCount, PaneCanvas& pane) {
    const PaneMeasures m = pane.measures();
    if (band.isNull()) {
        pane.setBackColor(qRgb(0, 0, 0));
        return;
    }
    // The window is OW source pixels wide and drawn at the same width, so each piece of it
    // keeps its horizontal position; only the height is stretched.
    const double yScale = double(m.OH) / band.height();
    int done = 0;
    long long from = wrap(xCount, band.width());
    while (done < m.OW) {
        const int piece = static_cast<int>(std::min<long long>(m.OW - done, band.width() - from));
        pane.picture(band, QRectF(done, 0, piece, band.height() * yScale),
                     QRectF(from, 0, piece, band.height()));
        done += piece;
        from = 0;
    }
}

} // namespace kj::visualizer
