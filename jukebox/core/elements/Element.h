// Placement shared by every visible element: the layout works in real numbers, and the element
// keeps them exactly while the widget shows them snapped to whole pixels.
#pragma once

#include "jukebox/core/Layout.h"

#include <QWidget>
#include <cmath>

namespace kj {

// The pixels a real rectangle covers: its edges rounded, so neighbours tile without gaps.
inline QRect SnapToPixels(const Rect& r) {
    const int left = int(std::lround(r.left)), top = int(std::lround(r.top));
    const int right = int(std::lround(r.right())), bottom = int(std::lround(r.bottom()));
    return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

template <class Base>
class Placed : public Base {
public:
    explicit Placed(QWidget* parent) : Base(parent) {}

    const Rect& rect() const { return rect_; }
    void setRect(const Rect& r) {
        rect_ = r;
        Base::setGeometry(SnapToPixels(r));
    }
    double left() const { return rect_.left; }
    double top() const { return rect_.top; }
    double width() const { return rect_.width; }
    double height() const { return rect_.height; }
    void setWidth(double v) { setRect({rect_.left, rect_.top, v, rect_.height}); }

protected:
    // For elements that size themselves to their content.
    void adoptSize(QSize size) {
        rect_.width = size.width();
        rect_.height = size.height();
        Base::setGeometry(SnapToPixels(rect_));
    }

private:
    Rect rect_;
};

} // namespace kj
