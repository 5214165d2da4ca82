#include "jukebox/core/elements/Pane.h"

#include "platform/display/XShmOutput.h"

#include <QPaintEvent>
#include <QWindow>
#include <algorithm>
#include <cstring>

namespace kj {

// The inside of a pane with direct output: a native window that Qt never paints; its exposes
// are shown from the surface.
class Pane::OutputWindow : public QWidget {
public:
    explicit OutputWindow(Pane& pane) : QWidget(&pane), pane_(pane) {
        setAttribute(Qt::WA_DontCreateNativeAncestors);
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_PaintOnScreen);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (!redirected(nullptr) && !sharedPainter()) {
            pane_.showOutput(event->rect());
            return;
        }
        QPainter p(this); // rendered into a picture of the window (a grab)
        p.drawImage(event->rect().topLeft(), pane_.surface(), event->rect());
    }

private:
    Pane& pane_;
};

Pane::Pane(QWidget* parent, const QString& name) : Placed<QWidget>(parent) {
    setObjectName(name);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    showSoon_.setSingleShot(true);
    showSoon_.setInterval(0);
    connect(&showSoon_, &QTimer::timeout, this, [this] { showOutput({}); });
}

Pane::~Pane() = default;

void Pane::setBorderWidth(int width) {
    border_ = std::max(0, width);
    if (outputWindow_)
        outputWindow_->setGeometry(innerRect());
    update();
}

void Pane::resizeEvent(QResizeEvent* event) {
    if (outputWindow_)
        outputWindow_->setGeometry(innerRect());
    QWidget::resizeEvent(event);
}

// The pane has no window of its own, so its output window keeps its place in the window of the
// pane's parent unless it is told to move along.
void Pane::moveEvent(QMoveEvent* event) {
    if (outputWindow_ && outputWindow_->windowHandle())
        outputWindow_->windowHandle()->setPosition(outputWindow_->mapTo(window(), QPoint()));
    QWidget::moveEvent(event);
}

void Pane::setDirectOutput(bool on) {
    if (on == directOutput())
        return;
    if (!on) {
        dropOutput();
        return;
    }
    // The surface is shown pixel for pixel: on a scaled screen Qt's own painting scales it.
    if (!display::XShmOutput::onX() || devicePixelRatioF() != 1.0)
        return;
    auto window = std::make_unique<OutputWindow>(*this);
    window->setGeometry(innerRect());
    output_ = display::XShmOutput::open(window->winId());
    if (!output_)
        return;
    outputWindow_ = std::move(window);
    outputWindow_->show();
    unshown_ = surface_.rect();
    update();
}

// Shown straight from memory shared with the server where the pane has direct output.
QImage Pane::newSurface(QSize size) {
    const QImage shared = output_ ? output_->image(size) : QImage();
    return shared.isNull() ? QImage(size, QImage::Format_RGB32) : shared;
}

void Pane::dropOutput() {
    showSoon_.stop();
    output_.reset();
    if (outputWindow_) { // this may run inside its paint event: it goes once that is over
        outputWindow_->hide();
        outputWindow_.release()->deleteLater();
    }
    unshown_ = QRect();
    update();
}

// What was drawn since the last showing, and `area` (surface pixels) besides.
void Pane::showOutput(const QRect& area) {
    showSoon_.stop();
    if (!output_)
        return;
    ensureSurface();
    endPainting();
    const QRect part = (unshown_ | area) & QRect(0, 0, scaleWidth(), scaleHeight());
    unshown_ = QRect();
    if (!output_->holds(surface_)) { // drawn elsewhere since, as a copy of it was kept
        QImage home = output_->image(surface_.size());
        if (!home.isNull()) {
            std::memcpy(home.bits(), surface_.constBits(), std::size_t(home.sizeInBytes()));
            surface_ = home;
        }
    }
    if (devicePixelRatioF() != 1.0 || !output_->show(surface_, part))
        dropOutput(); // shown as any widget from now on
}

int Pane::scaleWidth() const {
    return std::max(0, QWidget::width() - 2 * border_);
}
int Pane::scaleHeight() const {
    return std::max(0, QWidget::height() - 2 * border_);
}

void Pane::ensureSurface() {
    // A surface the server shows straight from memory is drawn on once the server has read it.
    if (output_ && !output_->waitUntilRead())
        dropOutput();
    growSurface();
    if (unerased_.isEmpty())
        return;
    endPainting();
    const QRect r = unerased_;
    unerased_ = QRect();
    if (r == surface_.rect())
        surface_.fill(ground_);
    else
        for (int y = r.top(); y <= r.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb*>(surface_.scanLine(y)) + r.left(), r.width(),
                        ground_);
}

// The surface only grows, so a pane that shrinks and grows again (the volume slider) still
// shows what was drawn on it.
void Pane::growSurface() {
    const QSize needed(std::max(scaleWidth(), surface_.width()),
                       std::max(scaleHeight(), surface_.height()));
    if (!surface_.isNull() && surface_.size() == needed)
        return;
    endPainting();
    QImage grown = newSurface(needed.expandedTo({1, 1}));
    ground_ = ToQColor(backColor_).rgb();
    grown.fill(ground_);
    drawn_ = QRect();
    if (!surface_.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, surface_);
        drawn_ = surface_.rect();
    }
    surface_ = std::move(grown);
    changed(surface_.rect());
}

QPainter& Pane::painter() {
    ensureSurface();
    return painter(surface_.rect());
}

QPainter& Pane::painter(const QRect& area) {
    ensureSurface();
    if (!painter_) {
        painter_.emplace(&surface_);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setBrush(Qt::NoBrush);
    }
    changed(area);
    return *painter_;
}

void Pane::endPainting() {
    painter_.reset();
}

const QImage& Pane::surface() {
    ensureSurface();
    endPainting();
    return surface_;
}

QImage& Pane::pixels() {
    ensureSurface();
    return pixels(surface_.rect());
}

QImage& Pane::pixelsToCover(const QRect& area) {
    growSurface();
    if ((area & surface_.rect()).contains(unerased_))
        unerased_ = QRect();
    return pixels(area);
}

QImage& Pane::pixels(const QRect& area) {
    ensureSurface();
    endPainting();
    changed(area);
    return surface_;
}

// The visualizer draws thousands of shapes per buffer: a repaint is asked for only when a shape
// reaches outside the part already asked for.
void Pane::changed(const QRect& area) {
    const QRect part = area & surface_.rect();
    drawn_ |= part;
    if (output_) {
        unshown_ |= part;
        if (!part.isEmpty() && !showSoon_.isActive())
            showSoon_.start();
        return;
    }
    if (requested_.contains(part) || part.isEmpty())
        return;
    requested_ |= part;
    update(requested_.translated(border_, border_) & innerRect());
}

QRect Pane::innerRect() const {
    return QWidget::rect().adjusted(border_, border_, -border_, -border_);
}

// The fill waits for the next use of the surface, so that a picture drawn over all of it (the
// red flash) is not preceded by a fill nobody sees.
void Pane::erase() {
    growSurface();
    endPainting();
    const QRgb colour = ToQColor(backColor_).rgb();
    // A surface that shares its pixels with another pane's (a picture copied over) is filled
    // afresh, whole: erasing part of it would first copy all of it.
    const bool shared = !surface_.isDetached();
    const QRect changes = colour == ground_ && !shared ? drawn_ : surface_.rect();
    if (shared)
        surface_ = newSurface(surface_.size());
    unerased_ |= changes; // what is still to erase is of the ground colour by now, or this
    changed(changes);
    ground_ = colour;
    drawn_ = QRect();
}

void Pane::setBackColor(ColorValue colour) {
    backColor_ = colour;
    erase();
}

void Pane::clear() {
    erase();
    currentX_ = currentY_ = 0;
}

void Pane::setCurrentPosition(double x, double y) {
    currentX_ = x;
    currentY_ = y;
}

void Pane::line(double x1, double y1, double x2, double y2, ColorValue colour) {
    QPainter& p = painter();
    p.setPen(ToQColor(colour));
    p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    setCurrentPosition(x2, y2);
}

void Pane::lineTo(double x, double y, ColorValue colour) {
    line(currentX_, currentY_, x, y, colour);
}

void Pane::box(double x1, double y1, double x2, double y2, ColorValue colour) {
    QPainter& p = painter();
    p.setPen(ToQColor(colour));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized());
    setCurrentPosition(x2, y2);
}

void Pane::filledBox(double x1, double y1, double x2, double y2, ColorValue colour) {
    QPainter& p = painter();
    const QRectF r = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    p.fillRect(r.adjusted(0, 0, 1, 1), ToQColor(colour));
    setCurrentPosition(x2, y2);
}

void Pane::circle(double x, double y, double radius, ColorValue colour) {
    QPainter& p = painter();
    p.setPen(ToQColor(colour));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(x, y), radius, radius);
    setCurrentPosition(x, y);
}

void Pane::paintPicture(const QImage& picture, double x, double y, double width, double height) {
    paintPicture(picture, QRectF(x, y, width, height), QRectF(picture.rect()));
}

void Pane::paintPicture(const QImage& picture, const QRectF& target, const QRectF& source) {
    if (picture.isNull())
        return;
    painter().drawImage(target, picture, source);
}

void Pane::paintTransparent(const QImage& source, const QRectF& sourceRect, const QRectF& target,
                            ColorValue key) {
    const QSize size = target.size().toSize();
    if (source.isNull() || size.isEmpty())
        return;
    QImage piece = source.copy(sourceRect.toRect())
                       .scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                       .convertToFormat(QImage::Format_ARGB32);
    const QRgb transparent = ToQColor(key).rgb() & RGB_MASK;
    for (int y = 0; y < piece.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(piece.scanLine(y));
        for (int x = 0; x < piece.width(); ++x)
            if ((row[x] & RGB_MASK) == transparent)
                row[x] = 0;
    }
    painter().drawImage(target.topLeft(), piece);
}

std::optional<ColorValue> Pane::pixel(int x, int y) {
    const QImage& s = surface();
    if (x < 0 || y < 0 || x >= scaleWidth() || y >= scaleHeight() || !s.valid(x, y))
        return std::nullopt;
    return ToColorValue(QColor(s.pixel(x, y)));
}

void Pane::setPicture(const QImage& picture) {
    picture_ = picture;
    if (picture.isNull())
        return;
    if (autoSize_)
        adoptSize(picture.size() + QSize(2 * border_, 2 * border_));
    endPainting();
    surface_ = QImage(); // sized afresh to the picture
    ensureSurface();
    painter().drawImage(0, 0, picture);
}

// The surface is at least as large as the inside, so it covers the inside by itself: only the
// border is filled, and only the part asked for is copied, pixel for pixel.
void Pane::paintEvent(QPaintEvent* event) {
    ensureSurface();
    endPainting();
    requested_ = QRect();
    QPainter p(this);
    const QRect inner = innerRect();
    for (const QRect& r : event->region() - inner)
        p.fillRect(r, QColor(0x40, 0x40, 0x40));
    const QRect part = event->rect() & inner;
    if (!part.isEmpty())
        p.drawImage(part.topLeft(), surface_, part.translated(-border_, -border_));
}

} // namespace kj
