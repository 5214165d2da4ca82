#include "jukebox/visualizer/ImagePane.h"

#include "jukebox/visualizer/Raster.h"

#include <algorithm>
#include <cmath>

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

} // namespace

ImagePane::ImagePane(QSize outer, int border, QRgb backColor)
    : image_(std::max(outer.width() - 2 * border, 1), std::max(outer.height() - 2 * border, 1),
             QImage::Format_RGB32),
      outer_(outer), back_(backColor) {
    image_.fill(back_);
}

ImagePane::~ImagePane() = default;

const QImage& ImagePane::image() {
    painter_.reset();
    return image_;
}

PaneMeasures ImagePane::measures() const {
    return {image_.width(), image_.height(), outer_.width(), outer_.height()};
}

QImage& ImagePane::pixels() {
    painter_.reset();
    image_.bits(); // detach from any copy handed out, so drawing goes to our own image
    return image_;
}

QPainter& ImagePane::painter() {
    if (!painter_) {
        image_.bits();
        painter_ = std::make_unique<QPainter>(&image_);
    }
    return *painter_;
}

void ImagePane::clear() {
    pixels().fill(back_);
}

void ImagePane::setBackColor(QRgb colour) {
    back_ = qRgb(qRed(colour), qGreen(colour), qBlue(colour));
    clear();
}

void ImagePane::line(QPointF from, QPointF to, QRgb colour) {
    raster::line(pixels(), px(from), px(to), colour | 0xFF000000);
}

void ImagePane::box(QPointF a, QPointF b, QRgb colour, bool filled) {
    const QPoint pa = px(a), pb = px(b);
    const QRect r(QPoint(std::min(pa.x(), pb.x()), std::min(pa.y(), pb.y())),
                  QPoint(std::max(pa.x(), pb.x()), std::max(pa.y(), pb.y())));
    if (filled)
        raster::fillRect(pixels(), r, colour | 0xFF000000);
    else
        raster::outlineRect(pixels(), r, colour | 0xFF000000);
}

void ImagePane::circle(QPointF centre, double radius, QRgb colour) {
    raster::circle(pixels(), px(centre), px(std::abs(radius)), colour | 0xFF000000);
}

void ImagePane::picture(const QImage& picture, const QRectF& target, const QRectF& source) {
    if (picture.isNull() || target.isEmpty())
        return;
    painter().drawImage(target, picture, source);
}

void ImagePane::transparentPicture(const QImage& picture, const QRect& target, const QRect& source,
                                   QRgb key) {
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
    painter().drawImage(target.topLeft(), keyed_);
}

} // namespace kj::visualizer
