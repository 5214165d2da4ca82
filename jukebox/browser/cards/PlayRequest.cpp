/*
 * Builds the two player messages that play the entry of a card.
 */
#include "jukebox/browser/cards/PlayRequest.h"

namespace kj::browser {

std::array<PlayerMessage, 2> PlayMessages(library::Position pageStart, int card,
                                          library::Position count) {
    const library::Position n = pageStart + card + 1;
    // n is the entry's 1-based number; the last entry (n == count) takes the play-last pair
    // instead of setting a position.
    if (n != count)
        return {{{win::WM_USER, win::WPARAM(n), win::player::kSetCurrent},
                 {win::WM_COMMAND, win::player::kPrevious, 0}}};
    return {{{win::WM_COMMAND, win::player::kLast, 0},
             {win::WM_COMMAND, win::player::kPlayCurrent, 0}}};
}

} // namespace kj::browser
