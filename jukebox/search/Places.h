// Where the search line and the letter grid go: the search line over the band between the
// now-playing block and the cards, left of the volume slider (over the playing time), the grid
// over the now-playing block; the cards, which show the results, and the slider stay in view.
#pragma once

#include "jukebox/core/Layout.h"

namespace kj::search {

struct Places {
    Rect line;
    Rect grid;
    double lineFont = 0; // points
};

Places PlacesFor(const Layout& layout);

} // namespace kj::search
