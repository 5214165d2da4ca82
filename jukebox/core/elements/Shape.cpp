/*
 * Paints a shape into its own widget rectangle. A line is a solid fill of the border colour.
 * Rectangles are stroked with the border inset by half the pen width, so the whole stroke stays
 * inside, and are filled when a fill colour is set. Only rounded rectangles are antialiased.
 */
#include "jukebox/core/elements/Shape.h"

#include "jukebox/core/elements/Colors.h"

#include <QPainter>
#include <algorithm>

namespace kj {

Shape::Shape(QWidget* parent, const QString& name, Kind kind)
    : Placed<QWidget>(parent), kind_(kind) {
    setObjectName(name);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
}

void Shape::setBorderColor(ColorValue colour) {
    borderColor_ = colour;
    update();
}

void Shape::setBorderWidth(int width) {
    // Widths below 1 become 1.
    borderWidth_ = std::max(1, width);
    update();
}

void Shape::setFillColor(std::optional<ColorValue> colour) {
    fill_ = colour;
    update();
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF area = QWidget::rect();
    if (kind_ == Kind::Line) {
        p.fillRect(area, ToQColor(borderColor_));
        return;
    }
    p.setRenderHint(QPainter::Antialiasing, kind_ == Kind::RoundedRectangle);
    // The border lies inside the shape's rectangle.
    const double half = borderWidth_ / 2.0;
    const QRectF outline = area.adjusted(half, half, -half, -half);
    p.setPen(
        QPen(ToQColor(borderColor_), borderWidth_, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(fill_ ? QBrush(ToQColor(*fill_)) : Qt::NoBrush);
    if (kind_ == Kind::RoundedRectangle) {
        // The corner radius is an eighth of the shorter side: a shape 80 × 40 gets 5.
        const double radius = std::min(area.width(), area.height()) / 8;
        p.drawRoundedRect(outline, radius, radius);
    } else {
        p.drawRect(outline);
    }
}

} // namespace kj
