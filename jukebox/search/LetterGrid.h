// The on-screen letter grid for cabinets without a keyboard: A-Z, 0-9, space, delete and done in
// three rows of thirteen, walked by the arrow keys (round at the edges) and chosen by enter or a
// touch.
#pragma once

#include "jukebox/browser/keys/KeyDispatch.h"

#include <string_view>

namespace kj::search {

class LetterGrid {
public:
    static constexpr int kColumns = 13;
    static constexpr int kRows = 3;
    static constexpr int kKeys = kColumns * kRows;
    static constexpr char kSpace = ' ';
    static constexpr char kDelete = '\b';
    static constexpr char kDone = '\n';

    // The key of each place, row by row: a letter or digit, or one of the three above.
    static char KeyAt(int place);
    // What the key of a place shows.
    static std::string_view Caption(int place);

    int cursor() const { return cursor_; }
    // The cursor goes back to "A".
    void Reset() { cursor_ = 0; }
    // Up, Down, Left or Right moves the cursor one place; other commands leave it.
    void Move(browser::Command command);
    // A touch on a place moves the cursor there and returns its key; outside the grid, nothing.
    char Touch(int place);
    char Chosen() const { return KeyAt(cursor_); }

private:
    int cursor_ = 0;
};

} // namespace kj::search
