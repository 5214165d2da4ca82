// A drawing pane: a surface of its own that keeps what is drawn on it (a persistent image) and
// shows it whenever the pane is repainted. Coordinates are pixels of the surface, origin top
// left, inside the pane's border; what falls outside is clipped. Pen 1 pixel, no smoothing.
#pragma once

#include "jukebox/core/elements/Colors.h"
#include "jukebox/core/elements/Element.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <memory>
#include <optional>

namespace kj::display {
class XShmOutput;
}

namespace kj {

class Pane : public Placed<QWidget> {
public:
    Pane(QWidget* parent, const QString& name);
    ~Pane() override;

    // The element's size includes the border; the surface lies inside it.
    int borderWidth() const { return border_; }
    void setBorderWidth(int width);
    int scaleWidth() const;  // inner width
    int scaleHeight() const; // inner height

    ColorValue backColor() const { return backColor_; }
    void setBackColor(ColorValue colour); // also erases the surface
    // Erases the surface to the back colour and moves the current position to (0, 0).
    void clear();

    double currentX() const { return currentX_; }
    double currentY() const { return currentY_; }
    void setCurrentPosition(double x, double y);

    // A line; the current position becomes its end.
    void line(double x1, double y1, double x2, double y2, ColorValue colour);
    void lineTo(double x, double y, ColorValue colour);
    // A rectangle with opposite corners (x1, y1) and (x2, y2), both included.
    void box(double x1, double y1, double x2, double y2, ColorValue colour);
    void filledBox(double x1, double y1, double x2, double y2, ColorValue colour);
    void circle(double x, double y, double radius, ColorValue colour);
    void paintPicture(const QImage& picture, double x, double y, double width, double height);
    void paintPicture(const QImage& picture, const QRectF& target, const QRectF& source);
    // Copies `source` scaled into `target`, leaving out every pixel of the colour `key`.
    void paintTransparent(const QImage& source, const QRectF& sourceRect, const QRectF& target,
                          ColorValue key = kWhite);

    // The colour of a surface pixel; nothing outside the surface.
    std::optional<ColorValue> pixel(int x, int y);

    // The picture drawn at (0, 0) at its natural size; with auto-size on, the pane takes the
    // picture's size (plus its border).
    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);
    void setAutoSize(bool autoSize) { autoSize_ = autoSize; }

    // The surface, for reading or for a caller's own painter. Draw through `painter()` to batch
    // many operations; the pane shows them at its next repaint. With an area (surface pixels,
    // may reach outside), the caller changes nothing outside it and only it is repainted.
    const QImage& surface();
    QPainter& painter();
    QPainter& painter(const QRect& area);
    // The surface for setting pixels directly, with no painter open on it; the pane shows them
    // at its next repaint, the area alone when one is given.
    QImage& pixels();
    QImage& pixels(const QRect& area);
    // As pixels(area), for a caller that sets every pixel of the area.
    QImage& pixelsToCover(const QRect& area);

    // On: the inside is a window of its own that the display server reads straight from shared
    // memory (X only), so what is drawn is shown without a repaint of the whole window. Stays
    // off where the display does not allow it.
    void setDirectOutput(bool on);
    bool directOutput() const { return output_ != nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void ensureSurface(); // grown to the pane, and erased as asked
    void growSurface();
    QImage newSurface(QSize size);
    void endPainting();
    void erase();
    void changed(const QRect& area); // asks for a repaint of that part of the surface
    QRect innerRect() const;
    void showOutput(const QRect& area);
    void dropOutput();

    int border_ = 0;
    ColorValue backColor_ = kBlack;
    double currentX_ = 0, currentY_ = 0;
    bool autoSize_ = false;
    QImage picture_;
    QImage surface_;
    std::optional<QPainter> painter_;
    // What may differ from the ground colour the surface was last filled with, and what differs
    // from what the pane shows: an erase to the same colour repaints only what was drawn.
    QRgb ground_ = 0;
    QRect drawn_;
    QRect requested_;
    QRect unerased_; // asked to be erased to the ground colour, not yet done

    class OutputWindow;
    std::unique_ptr<OutputWindow> outputWindow_;
    std::unique_ptr<display::XShmOutput> output_; // goes before its window
    QTimer showSoon_; // what was drawn is shown once control is back in the event loop
    QRect unshown_;
};

} // namespace kj
