#pragma once

// One of the window's drawing panes as the visualizer's canvas: the drawing goes straight onto
// the pane's persistent surface, which the pane shows at its next repaint.

#include "jukebox/visualizer/RasterCanvas.h"

namespace kj {
class Pane;
}

namespace kj::visualizer {

class ElementPane final : public RasterCanvas {
public:
    explicit ElementPane(Pane& pane) : pane_(pane) {}

    PaneMeasures measures() const override;
    void clear() override;
    void setBackColor(QRgb colour) override;

protected:
    QImage& pixels(const QRect& area) override;
    QImage& pixelsToCover(const QRect& area) override;
    QPainter& painter(const QRect& area) override;

private:
    Pane& pane_;
};

} // namespace kj::visualizer
