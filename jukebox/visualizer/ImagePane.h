#pragma once

// A pane whose persistent image is a QImage of its own: what the tests and the benchmark read.

#include "jukebox/visualizer/RasterCanvas.h"

#include <memory>

namespace kj::visualizer {

class ImagePane final : public RasterCanvas {
public:
    // outer: the pane's size with its border; border: pixels of border on each side.
    explicit ImagePane(QSize outer, int border = 0, QRgb backColor = qRgb(0, 0, 0));
    ~ImagePane() override;

    // The inner area as drawn so far.
    const QImage& image();
    QRgb backColor() const { return back_; }

    PaneMeasures measures() const override;
    void clear() override;
    void setBackColor(QRgb colour) override;

protected:
    QImage& pixels(const QRect& area) override;
    QPainter& painter(const QRect& area) override;

private:
    QImage image_;
    QSize outer_;
    QRgb back_;
    std::unique_ptr<QPainter> painter_;
};

} // namespace kj::visualizer
