// A picture element: shows its picture stretched to its own size, or, without stretching, takes
// the picture's natural size.
#pragma once

#include "jukebox/core/elements/Element.h"

#include <QImage>

namespace kj {

class Image : public Placed<QWidget> {
public:
    Image(QWidget* parent, const QString& name, bool stretch);

    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);
    // Tells whether two elements show the same picture; 0 when there is none.
    qint64 pictureKey() const { return picture_.isNull() ? 0 : picture_.cacheKey(); }
    bool stretch() const { return stretch_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    bool stretch_;
};

} // namespace kj
