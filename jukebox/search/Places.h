// Where the search line and the letter grid go: the search line over the band between the
// now-playing block and the cards (the volume and the status lines), the grid over the
// now-playing block; the cards, which show the results, stay in view.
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
