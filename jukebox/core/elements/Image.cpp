/*
 * Keeps a picture and paints it scaled to the whole widget. Without stretching, setting a picture
 * first resizes the element to the picture's size.
 */
#include "jukebox/core/elements/Image.h"

#include <QPainter>

namespace kj {

Image::Image(QWidget* parent, const QString& name, bool stretch)
    : Placed<QWidget>(parent), stretch_(stretch) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void Image::setPicture(const QImage& picture) {
    picture_ = picture;
    // A null picture leaves the current size as it is.
    if (!stretch_ && !picture_.isNull())
        adoptSize(picture_.size());
    update();
}

void Image::paintEvent(QPaintEvent*) {
    if (picture_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QWidget::rect(), picture_);
}

} // namespace kj
