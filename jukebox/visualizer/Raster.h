#pragma once

// Direct pixel drawing on an RGB32 image, clipped to it: one-pixel lines, outlines, filled
// rectangles and circles. The panes draw thousands of these per buffer, more than QPainter's
// per-call overhead allows within a buffer's time.

#include <QImage>
#include <span>
#include <utility>

namespace kj::visualizer::raster {

// Both end points included.
void line(QImage& image, QPoint from, QPoint to, QRgb colour);
// Many lines of one colour, each as line() draws it.
using Ends = std::pair<QPoint, QPoint>;
void lines(QImage& image, std::span<const Ends> ends, QRgb colour);
// Corners included.
void fillRect(QImage& image, QRect rect, QRgb colour);
void outlineRect(QImage& image, QRect rect, QRgb colour);
// The one-pixel circle of the given radius around the centre (midpoint rule).
void circle(QImage& image, QPoint centre, int radius, QRgb colour);

} // namespace kj::visualizer::raster
