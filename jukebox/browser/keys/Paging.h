// Moving the selection and the page: the frame walks the two columns of five cards, and runs
// off their edges by moving the page half a page (one column) at a time.
#pragma once

#include "jukebox/browser/keys/KeyDispatch.h"
#include "jukebox/library/Position.h"

#include <cstdint>

namespace kj::browser {

using library::Position;

struct Selection {
    Position pageStart = 0;    // the playlist entry on card 0
    std::int16_t card = 0;     // CurrentCard, 0..9
    bool pageAssigned = false; // the page start was assigned (even to the same value)
    bool operator==(const Selection&) const = default;
};

// The selection after Up, Down, PrevPage, NextPage, Right or Left with `count` playlist entries;
// other commands leave it. On an empty playlist a forward move gives the page start -1.
Selection MoveSelection(Command command, Selection from, Position count);

} // namespace kj::browser
