#include "jukebox/search/Places.h"

namespace kj::search {

Places PlacesFor(const Layout& layout) {
    Places p;
    const Rect& cards = layout.bigBorder;
    const double band = cards.top - layout.nowHeight;
    // Left of the volume slider, which stays in view.
    const double gap = layout.slider.width / 2;
    p.line = {cards.left, layout.nowHeight + 0.15 * band, layout.slider.left - gap - cards.left,
              0.7 * band};
    p.grid = {cards.left, 0, cards.width, layout.nowHeight};
    p.lineFont = p.line.height / 2.5;
    return p;
}

} // namespace kj::search
