/*
 * Adapts a Pane to RasterCanvas. The inner size comes from the pane's scale width and height, and
 * the outer size from its geometry. Every other call is forwarded, with the back colour converted
 * by toColourValue.
 */
#include "jukebox/visualizer/ElementPane.h"

#include "jukebox/core/elements/Pane.h"
#include "jukebox/visualizer/VisualizerState.h"

namespace kj::visualizer {

PaneMeasures ElementPane::measures() const {
    const QSize outer = pane_.geometry().size();
    return {pane_.scaleWidth(), pane_.scaleHeight(), outer.width(), outer.height()};
}

void ElementPane::clear() {
    pane_.clear();
}

void ElementPane::setBackColor(QRgb colour) {
    pane_.setBackColor(toColourValue(colour));
}

QImage& ElementPane::pixels(const QRect& area) {
    return pane_.pixels(area);
}

QImage& ElementPane::pixelsToCover(const QRect& area) {
    return pane_.pixelsToCover(area);
}

QPainter& ElementPane::painter(const QRect& area) {
    return pane_.painter(area);
}

} // namespace kj::visualizer
