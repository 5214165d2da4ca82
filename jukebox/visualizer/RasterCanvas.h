#pragma once

// The pane drawing itself, on an RGB32 image that a subclass keeps: lines, boxes and circles set
// pixel by pixel, pictures through a painter. Both the test panes (ImagePane) and the window's
// panes (ElementPane) draw through this one class.

#include "jukebox/visualizer/PaneCanvas.h"

#include <QPainter>
#include <vector>

namespace kj::visualizer {

class RasterCanvas : public PaneCanvas {
public:
    void line(QPointF from, QPointF to, QRgb colour) override;
    void lines(std::span<const QLineF> segments, QRgb colour) override;
    void box(QPointF a, QPointF b, QRgb colour, bool filled) override;
    void circle(QPointF centre, double radius, QRgb colour) override;
    void picture(const QImage& picture, const QRectF& target, const QRectF& source) override;
    void transparentPicture(const QImage& picture, const QRect& target, const QRect& source,
                            QRgb key) override;
    bool copyPicture(PaneCanvas& from) override;

protected:
    // The image to set pixels on, with no painter open on it; the caller changes nothing
    // outside area (which may reach outside the image), so only that needs showing again.
    virtual QImage& pixels(const QRect& area) = 0;
    // As pixels(), for a caller that sets every pixel of area (inside the image).
    virtual QImage& pixelsToCover(const QRect& area) { return pixels(area); }
    // A painter on that image, kept open across picture calls until the next pixels().
    virtual QPainter& painter(const QRect& area) = 0;

private:
    bool copyStretchedRows(const QImage& picture, const QRectF& target, const QRectF& source);

    // For a picture stretched in height only (the band window of the bubbles): the picture's
    // row that each row of the pane shows, -1 where the picture does not reach.
    int stretchedHeight_ = -1;
    QRectF stretchedTarget_;
    int paneHeight_ = -1;
    std::vector<int> sourceRow_;

    std::vector<std::pair<QPoint, QPoint>> ends_; // the lines of lines() in pixels, kept for reuse

    // Last keyed picture, ready to blit: the bubble is drawn many times at one size.
    qint64 keyedFrom_ = 0;
    QRect keyedSource_;
    QSize keyedSize_;
    QImage keyed_;
};

} // namespace kj::visualizer
