#include "jukebox/visualizer/ImagePane.h"

#include <algorithm>

namespace kj::visualizer {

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

QImage& ImagePane::pixels(const QRect&) {
    painter_.reset();
    image_.bits(); // detach from any copy handed out, so drawing goes to our own image
    return image_;
}

QPainter& ImagePane::painter(const QRect&) {
    if (!painter_) {
        image_.bits();
        painter_ = std::make_unique<QPainter>(&image_);
    }
    return *painter_;
}

void ImagePane::clear() {
    painter_.reset();
    if (!image_.isDetached()) // shared with a copy: a new image, not a copy of the old one
        image_ = QImage(image_.size(), image_.format());
    image_.fill(back_);
}

void ImagePane::setBackColor(QRgb colour) {
    back_ = qRgb(qRed(colour), qGreen(colour), qBlue(colour));
    clear();
}

} // namespace kj::visualizer
