#include "jukebox/visualizer/RasterCanvas.h"

#include "jukebox/visualizer/Raster.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace kj::visualizer {
namespace {

// Pane coordinates are reals; pixels are the nearest whole numbers, halves to even. Far-off
// values are held inside a range where nothing overflows: everything there is clipped anyway.
int px(double v) {
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e6, 1.0e6)));
}

QPoint px(QPointF p) {
    return {px(p.x()), px(p.y())};
}

// The rectangle with corners a and b, both included.
QRect spanned(QPoint a, QPoint b) {
    return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
            QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y()))};
}

// What a painter may touch for a target: the pixels it covers, and one more for rounding.
QRect painted(const QRectF& target) {
    return target.toAlignedRect().adjusted(-1, -1, 1, 1);
}

} // namespace

void RasterCanvas::line(QPointF from, QPointF to, QRgb colour) {
    const QPoint a = px(from), b = px(to);
    raster::line(pixels(spanned(a, b)), a, b, colour | 0xFF000000);
}

// The pane is asked once for the part all the lines reach, not once a line: that bookkeeping
// cost a fifth as much as the lines themselves where a thousand short ones are drawn.
void RasterCanvas::lines(std::span<const QLineF> segments, QRgb colour) {
    if (segments.empty())
        return;
    ends_.clear();
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const QLineF& l : segments) {
        const QPoint a = px(l.p1()), b = px(l.p2());
        left = std::min({left, a.x(), b.x()});
        right = std::max({right, a.x(), b.x()});
        top = std::min({top, a.y(), b.y()});
        bottom = std::max({bottom, a.y(), b.y()});
        ends_.emplace_back(a, b);
    }
    raster::lines(pixels(QRect(QPoint(left, top), QPoint(right, bottom))), ends_,
                  colour | 0xFF000000);
}

void RasterCanvas::box(QPointF a, QPointF b, QRgb colour, bool filled) {
    const QRect r = spanned(px(a), px(b));
    if (filled)
        raster::fillRect(pixelsToCover(r), r, colour | 0xFF000000);
    else
        raster::outlineRect(pixels(r), r, colour | 0xFF000000);
}

void RasterCanvas::circle(QPointF centre, double radius, QRgb colour) {
    const QPoint c = px(centre);
    const int r = px(std::abs(radius));
    raster::circle(pixels(QRect(c.x() - r, c.y() - r, 2 * r + 1, 2 * r + 1)), c, r,
                   colour | 0xFF000000);
}

void RasterCanvas::picture(const QImage& picture, const QRectF& target, const QRectF& source) {
    if (picture.isNull() || target.isEmpty())
        return;
    if (!copyStretchedRows(picture, target, source))
        painter(painted(target)).drawImage(target, picture, source);
}

// The bubble painters lay a window of the band, stretched in height only, over the panes on
// every tick. Which band row each pane row shows is found once, by the same painter call on a
// picture of row numbers; each tick then copies the window's part of those rows.
bool RasterCanvas::copyStretchedRows(const QImage& picture, const QRectF& target,
                                     const QRectF& source) {
    const auto whole = [](double v) { return v == std::floor(v); };
    if (picture.format() != QImage::Format_RGB32 || target.width() != source.width() ||
        target.height() == source.height() || !whole(target.x()) || !whole(target.y()) ||
        !whole(source.x()) || !whole(source.width()) || source.y() != 0 ||
        source.height() != picture.height() || source.x() < 0 || source.right() > picture.width())
        return false; // checked before pixels(), which would end the painter of other pictures
    QImage& image = pixels(painted(target));
    if (image.format() != QImage::Format_RGB32)
        return false;
    const QRectF column(0, target.y(), 1, target.height());
    if (stretchedHeight_ != picture.height() || stretchedTarget_ != column ||
        paneHeight_ != image.height()) {
        QImage rows(1, picture.height(), QImage::Format_RGB32);
        for (int y = 0; y < rows.height(); ++y)
            rows.setPixel(0, y, 0xFF000000u | static_cast<QRgb>(y));
        QImage stretched(1, image.height(), QImage::Format_ARGB32_Premultiplied);
        stretched.fill(Qt::transparent);
        QPainter(&stretched).drawImage(column, rows, QRectF(rows.rect()));
        sourceRow_.assign(static_cast<std::size_t>(image.height()), -1);
        for (int y = 0; y < image.height(); ++y)
            if (const QRgb v = stretched.pixel(0, y); qAlpha(v) != 0)
                sourceRow_[static_cast<std::size_t>(y)] = static_cast<int>(v & 0xFFFFFF);
        stretchedHeight_ = picture.height();
        stretchedTarget_ = column;
        paneHeight_ = image.height();
    }
    const int to = static_cast<int>(target.x()), from = static_cast<int>(source.x());
    const int first = std::max(to, 0) - to;
    const int last = std::min(to + static_cast<int>(source.width()), image.width()) - to;
    for (int y = 0; y < image.height() && first < last; ++y)
        if (const int row = sourceRow_[static_cast<std::size_t>(y)]; row >= 0)
            std::memcpy(reinterpret_cast<QRgb*>(image.scanLine(y)) + to + first,
                        reinterpret_cast<const QRgb*>(picture.constScanLine(row)) + from + first,
                        sizeof(QRgb) * static_cast<std::size_t>(last - first));
    return true;
}

void RasterCanvas::transparentPicture(const QImage& picture, const QRect& target,
                                      const QRect& source, QRgb key) {
    if (picture.isNull() || target.isEmpty() || source.isEmpty())
        return;
    if (keyed_.isNull() || keyedFrom_ != picture.cacheKey() || keyedSource_ != source ||
        keyedSize_ != target.size()) {
        keyed_ = picture.copy(source)
                     .scaled(target.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < keyed_.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(keyed_.scanLine(y));
            for (int x = 0; x < keyed_.width(); ++x)
                if ((row[x] & 0xFFFFFF) == (key & 0xFFFFFF))
                    row[x] = 0;
        }
        keyedFrom_ = picture.cacheKey();
        keyedSource_ = source;
        keyedSize_ = target.size();
    }
    painter(target).drawImage(target.topLeft(), keyed_);
}

// A copy of the pixels, not a shared picture: a window pane's surface may be memory that the
// display server reads, which only that pane draws on.
bool RasterCanvas::copyPicture(PaneCanvas& from) {
    auto* source = dynamic_cast<RasterCanvas*>(&from);
    if (!source || source == this || measures() != from.measures())
        return false;
    const QImage& image = source->pixels({});
    QImage& target = pixelsToCover(image.rect());
    if (image.size() != target.size() || image.format() != target.format() ||
        image.bytesPerLine() != target.bytesPerLine())
        return false;
    std::memcpy(target.bits(), image.constBits(), std::size_t(image.sizeInBytes()));
    return true;
}

} // namespace kj::visualizer
