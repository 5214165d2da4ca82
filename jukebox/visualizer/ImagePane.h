#pragma once

// A pane whose persistent image is a QImage: what the window shows and the tests read.

#include "jukebox/visualizer/PaneCanvas.h"

#include <QPainter>
#include <memory>

namespace kj::visualizer {

class ImagePane final : public PaneCanvas {
public:
    // outer: the pane's size with its border; border: pixels of border on each side.
    explicit ImagePane(QSize outer, int border = 0, QRgb backColor = qRgb(0, 0, 0));
    ~ImagePane() override;

    // The inner area as drawn so far.
    const QImage& image();
    QRgb backColor() const { return back_; }

    PaneMeasures measures() const override;
    void clear() override;
    void setBackColor(QRgb colour) override;
    void line(QPointF from, QPointF to, QRgb colour) override;
    void box(QPointF a, QPointF b, QRgb colour, bool filled) override;
    void circle(QPointF centre, double radius, QRgb colour) override;
    void picture(const QImage& picture, const QRectF& target, const QRectF& source) override;
    void transparentPicture(const QImage& picture, const QRect& target, const QRect& source,
                            QRgb key) override;

private:
    // Lines, boxes and circles are set pixel by pixel; pictures go through a painter that stays
    // open across picture calls and is closed before the next pixel drawing.
    QImage& pixels();
    QPainter& painter();

    QImage image_;
    QSize outer_;
    QRgb back_;
    std::unique_ptr<QPainter> painter_;
    // Last keyed picture, ready to blit: the bubble is drawn many times at one size.
    qint64 keyedFrom_ = 0;
    QRect keyedSource_;
    QSize keyedSize_;
    QImage keyed_;
};

} // namespace kj::visualizer
