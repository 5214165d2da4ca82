/*
 * Checks MoveSelection, which turns a move command into a new page start and card for a playlist
 * of a given length. Expected selections carry true when the move sets the page start, even when
 * the start ends where it was, as at the very top.
 */
#include "jukebox/browser/keys/Paging.h"

#include <gtest/gtest.h>
#include <vector>

using namespace kj::browser;

namespace {

struct Case {
    const char* name;
    Command command;
    Selection from;
    Position count;
    Selection to;
};

} // namespace

// Page moves go 5 entries, clamped to 0 and count - 1: Down on card 9 at start 10 gives start 15
// and card 5, and 34 + 5 gives 39. Right and Left switch between cards 2 and 7 and only then page.
// With no entries, forward moves give start -1.
TEST(Paging, MovesOfTheSelectionAndThePage) {
    const std::vector<Case> cases = {
        {"up within the page", Command::Up, {10, 3}, 40, {10, 2}},
        {"up on card 0, start 3: to the top", Command::Up, {3, 0}, 40, {0, 0, true}},
        {"up on card 0, start 8: entry above", Command::Up, {8, 0}, 40, {3, 4, true}},
        {"up on card 0, start 5", Command::Up, {5, 0}, 40, {0, 0, true}},
        {"up at the very top still assigns", Command::Up, {0, 0}, 40, {0, 0, true}},
        {"down within the page", Command::Down, {0, 8}, 40, {0, 9}},
        {"down on card 9: entry below", Command::Down, {10, 9}, 40, {15, 5, true}},
        {"down on card 9 near the end", Command::Down, {34, 9}, 40, {39, 9, true}},
        {"down on card 9, start+5 = N-1", Command::Down, {14, 9}, 20, {19, 9, true}},
        {"prevpage", Command::PrevPage, {12, 3}, 40, {7, 3, true}},
        {"prevpage near the top", Command::PrevPage, {4, 3}, 40, {0, 3, true}},
        {"nextpage", Command::NextPage, {12, 3}, 40, {17, 3, true}},
        {"nextpage near the end", Command::NextPage, {36, 3}, 40, {39, 3, true}},
        {"nextpage, fewer than 7 entries", Command::NextPage, {0, 0}, 6, {5, 0, true}},
        {"right on 2: card 7", Command::Right, {10, 2}, 40, {10, 7}},
        {"right on 7: page forward", Command::Right, {10, 7}, 40, {15, 7, true}},
        {"left on 7: card 2", Command::Left, {10, 7}, 40, {10, 2}},
        {"left on 2: page back", Command::Left, {10, 2}, 40, {5, 2, true}},
        {"empty playlist, forward", Command::NextPage, {0, 0}, 0, {-1, 0, true}},
        {"empty playlist, down on 9", Command::Down, {0, 9}, 0, {-1, 9, true}},
        {"empty playlist, back", Command::Left, {0, 0}, 0, {0, 0, true}},
        {"not a move", Command::Pause, {10, 7}, 40, {10, 7}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MoveSelection(c.command, c.from, c.count), c.to) << c.name;
}
