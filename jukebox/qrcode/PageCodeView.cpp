/*
 * Draws a QR code from an image of one pixel a module, scaled into the code's rect, with the
 * address centred in its line below, all on white. showCode builds the image, sets the widget over
 * both rects and fits the font; paintEvent only draws what showCode left.
 */
#include "jukebox/qrcode/PageCodeView.h"

#include "jukebox/core/elements/Element.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

namespace kj::qrcode {

PageCodeView::PageCodeView(QWidget* parent) : QWidget(parent) {
    setObjectName("PageCode");
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void PageCodeView::showCode(const QString& address, const Modules& code, const CodePlace& place,
                            const QString& fontName) {
    // The address is kept even when the view hides, so address() still reports it.
    address_ = address;
    if (code.empty() || place.modulePixels <= 0) {
        hide();
        return;
    }
    // Example: a 25-module code gives a 33-pixel image, four white modules on each side.
    const int side = code.size + 2 * kQuietModules;
    modules_ = QImage(side, side, QImage::Format_RGB32);
    modules_.fill(Qt::white);
    for (int y = 0; y < code.size; ++y)
        for (int x = 0; x < code.size; ++x)
            if (code.at(x, y))
                modules_.setPixel(x + kQuietModules, y + kQuietModules, qRgb(0, 0, 0));

    codeRect_ = SnapToPixels(place.code);
    textRect_ = SnapToPixels(place.text);
    // The widget covers the union of both rects, so paintEvent shifts each of them by -pos() into
    // its own coordinates.
    setGeometry(codeRect_.united(textRect_));
    // The whole address in one line: the font shrinks until it fits.
    QFont f(fontName);
    f.setBold(true);
    // The font starts at 70% of the line's height and shrinks a pixel at a time, but never below
    // 6.
    int pixels = std::max(1, int(textRect_.height() * 0.7));
    f.setPixelSize(pixels);
    while (pixels > 6 && QFontMetricsF(f).horizontalAdvance(address_) > textRect_.width())
        f.setPixelSize(--pixels);
    setFont(f);
    show();
    raise();
    update();
}

void PageCodeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // No smoothing: a module scales to a block of whole pixels.
    p.drawImage(codeRect_.translated(-pos()), modules_);
    p.setPen(Qt::black);
    p.drawText(textRect_.translated(-pos()), Qt::AlignCenter, address_);
}

} // namespace kj::qrcode
