/*
 * Encode turns a text into a grid of modules through libqrencode. PlaceCode works from the layout
 * alone: it finds the largest whole module size that fits the margin between the card border and
 * the window's right edge. It then sets the code and its address line at the bottom of that
 * margin. The caller passes the module count with the quiet zone included.
 */
#include "jukebox/qrcode/QrCode.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <qrencode.h>
#include <string>

namespace kj::qrcode {

Modules Encode(std::string_view text) {
    if (text.empty())
        return {};
    const std::string data(text);
    // Version 0 lets the library choose the smallest version that holds the text; the unique_ptr
    // frees the result on every return.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(data.c_str(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (!code)
        return {};
    Modules m;
    m.size = code->width;
    m.dark.resize(std::size_t(m.size) * std::size_t(m.size));
    for (std::size_t i = 0; i < m.dark.size(); ++i)
        m.dark[i] = (code->data[i] & 1) != 0; // the low bit is the module's colour
    return m;
}

CodePlace PlaceCode(const Layout& layout, int modules) {
    CodePlace p;
    const Rect& w = layout.window;
    const double gap = 2; // off the cards and the screen's edge
    const double margin = w.right() - layout.bigBorder.right() - 2 * gap;
    const double lineHeight = std::round(0.025 * w.height);
    if (modules <= 0)
        return p;
    // Example: a 110-pixel margin and 33 modules give 3 pixels a module, for a 99-pixel code.
    p.modulePixels = std::max(0, int(std::floor(margin / modules)));
    if (p.modulePixels == 0)
        return p;
    const double side = double(p.modulePixels) * modules;
    // Centred under the right pane, within the margin; whole pixels so every module is crisp.
    const double paneMiddle = layout.picRight.left + layout.picRight.width / 2;
    const double lowest = std::ceil(layout.bigBorder.right() + gap);
    const double highest = std::floor(w.right() - gap - side);
    // The clamp keeps a code that is centred on the pane from crossing the card border or the
    // window's edge.
    const double left = std::clamp(std::round(paneMiddle - side / 2), lowest, highest);
    // The address line sits a gap above the window's bottom, and the code rests directly on it.
    const double textTop = std::floor(w.bottom() - gap - lineHeight);
    p.code = {left, textTop - side, side, side};
    p.text = {std::ceil(layout.bigBorder.right() + gap), textTop,
              std::floor(w.right() - gap) - std::ceil(layout.bigBorder.right() + gap), lineHeight};
    // The pane ends a gap above the code, but never outside its own top and bottom.
    p.paneBottom = std::clamp(p.code.top - gap, layout.picRight.top, layout.picRight.bottom());
    return p;
}

} // namespace kj::qrcode
