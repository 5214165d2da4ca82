#include "jukebox/search/Places.h"

namespace kj::search {

Places PlacesFor(const Layout& layout) {
    Places p;
    const Rect& cards = layout.bigBorder;
    const double band = cards.top - layout.nowHeight;
    p.line = {cards.left, layout.nowHeight + 0.15 * band, cards.width, 0.7 * band};
    p.grid = {cards.left, 0, cards.width, layout.nowHeight};
    p.lineFont = p.line.height / 2.5;
    return p;
}

} // namespace kj::search
