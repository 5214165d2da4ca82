// A text as a QR code's modules (libqrencode), and where the screen shows the code of the phone
// page's address: in the margin right of the cards, under the right visualizer pane.
#pragma once

#include "jukebox/core/Layout.h"

#include <string_view>
#include <vector>

namespace kj::qrcode {

// The light border every reader needs around the code, in modules.
inline constexpr int kQuietModules = 4;

struct Modules {
    int size = 0;           // modules on a side, without the quiet zone
    std::vector<bool> dark; // row by row
    bool at(int x, int y) const {
        return dark[std::size_t(y) * std::size_t(size) + std::size_t(x)];
    }
    bool empty() const { return size == 0; }
};

// The code of `text`, byte by byte with error correction M; empty when the text is empty or too
// long for any code.
Modules Encode(std::string_view text);

struct CodePlace {
    Rect code;             // the code with its quiet zone, on whole pixels
    int modulePixels = 0;  // a module's side; 0: the code does not fit and is not shown
    Rect text;             // the address's line under the code, as wide as the margin allows
    double paneBottom = 0; // where both side panes now end, so that they stay mirror images
};

// Where a code of `modules` modules (quiet zone included) goes on `layout`: the largest whole
// number of pixels a module that fits the margin, the code and its line at the bottom.
CodePlace PlaceCode(const Layout& layout, int modules);

} // namespace kj::qrcode
