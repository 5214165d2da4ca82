/*
 * Moves the selected card and the page start for the navigation commands. The page steps by one
 * column of five entries. pageAssigned is cleared on entry and set only by PageTo.
 */
#include "jukebox/browser/keys/Paging.h"

namespace kj::browser {
namespace {

constexpr Position kColumn = 5; // cards in a column: a page moves by one column

Selection PageTo(Selection s, Position start) {
    s.pageStart = start;
    s.pageAssigned = true;
    return s;
}

Selection PageBack(Selection s) {
    // Never below 0: from a start of 3 the page goes to 0, not -2.
    return PageTo(s, s.pageStart > kColumn ? s.pageStart - kColumn : 0);
}

Selection PageForward(Selection s, Position count) {
    // Clamped to count - 1, so the last entry may sit on card 0; e.g. with count 12 and start 8,
    // the page goes to 11, not 13.
    return PageTo(s, s.pageStart + kColumn < count - 1 ? s.pageStart + kColumn : count - 1);
}

} // namespace

Selection MoveSelection(Command command, Selection s, Position count) {
    s.pageAssigned = false;
    switch (command) {
    case Command::Up:
        if (s.card > 0) {
            --s.card;
            return s;
        }
        // At a start of 5 or less the page goes to 0 and card 0 stays selected, e.g. start 3 on
        // card 0 selects entry 0.
        if (s.pageStart > kColumn) {
            s.card = 4; // the entry just above the old card 0
            return PageTo(s, s.pageStart - kColumn);
        }
        return PageTo(s, 0);
    case Command::Down:
        if (s.card < 9) {
            ++s.card;
            return s;
        }
        if (s.pageStart + kColumn < count - 1) {
            s.card = 5; // the entry just below the old card 9
            return PageTo(s, s.pageStart + kColumn);
        }
        return PageTo(s, count - 1);
    case Command::PrevPage:
        return PageBack(s);
    case Command::NextPage:
        return PageForward(s, count);
    case Command::Right:
        if (s.card <= 4) {
            s.card += 5;
            return s;
        }
        return PageForward(s, count);
    case Command::Left:
        if (s.card >= 5) {
            s.card -= 5;
            return s;
        }
        return PageBack(s);
    default:
        return s;
    }
}

} // namespace kj::browser
