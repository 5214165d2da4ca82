#pragma once

// The drawing operations the visualizer needs from a side pane. Coordinates are pixels of the
// pane's inner area, origin top left, y downwards; what falls outside is clipped.

#include <QImage>
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <span>

namespace kj::visualizer {

// W, H: inner width and height (the drawing area); OW, OH: outer size, border included.
struct PaneMeasures {
    int W = 0;
    int H = 0;
    int OW = 0;
    int OH = 0;
    bool operator==(const PaneMeasures&) const = default;
};

class PaneCanvas {
public:
    virtual ~PaneCanvas() = default;

    virtual PaneMeasures measures() const = 0;
    // Erases the pane to its back colour.
    virtual void clear() = 0;
    // Sets the back colour, which also erases the pane.
    virtual void setBackColor(QRgb colour) = 0;
    virtual void line(QPointF from, QPointF to, QRgb colour) = 0;
    // Many lines of one colour: the picture of line() for each, in any order.
    virtual void lines(std::span<const QLineF> segments, QRgb colour) = 0;
    // A rectangle with opposite corners a and b, both included.
    virtual void box(QPointF a, QPointF b, QRgb colour, bool filled) = 0;
    virtual void circle(QPointF centre, double radius, QRgb colour) = 0;
    // Paints the source part of a picture stretched into target.
    virtual void picture(const QImage& picture, const QRectF& target, const QRectF& source) = 0;
    // As picture(), with every source pixel of colour key left out (scaled by nearest pixel so
    // the key stays exact).
    virtual void transparentPicture(const QImage& picture, const QRect& target, const QRect& source,
                                    QRgb key) = 0;
    // Makes this pane's picture a copy of `from`'s, when both measure the same and keep their
    // pictures alike; false (and nothing changed) otherwise.
    virtual bool copyPicture(PaneCanvas& from) = 0;
};

} // namespace kj::visualizer
