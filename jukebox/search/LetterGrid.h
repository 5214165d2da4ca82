// The on-screen letter grid for cabinets without a keyboard: A-Z, 0-9, space, delete and done in
// three rows of thirteen, walked by the arrow keys (round at the edges) and chosen by enter or a
// touch. Letters that continue no match may be dimmed: the arrows pass over them.
#pragma once

#include "jukebox/browser/keys/KeyDispatch.h"

#include <bitset>
#include <string>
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
    // The place of a key (a letter in either case), -1 for none.
    static int PlaceOf(char key);
    // What the key of a place shows.
    static std::string_view Caption(int place);

    int cursor() const { return cursor_; }
    // The cursor goes back to "A", every key lit.
    void Reset();
    // Only the letters and digits of `letters` stay lit (space, delete and done always do); the
    // cursor, when on a dimmed key, goes to the nearest lit one on its row, else the next.
    void Light(std::string_view letters);
    bool Lit(int place) const { return place >= 0 && place < kKeys && lit_[std::size_t(place)]; }
    // The keys dimmed, as KeyAt gives them.
    std::string Dimmed() const;
    // The cursor to the key `key` when it is lit; false when not.
    bool Point(char key);
    // Up, Down, Left or Right moves the cursor to the next lit place that way: along the row,
    // round its ends (a row with no other lit key: on to the next lit key), or to the nearest lit
    // key of the next row that has one, round the top and bottom. Other commands leave it.
    void Move(browser::Command command);
    // A touch on a place moves the cursor there and returns its key; outside the grid or on a
    // dimmed key, nothing.
    char Touch(int place);
    char Chosen() const { return KeyAt(cursor_); }

private:
    // The lit place of `row` nearest to `column`; -1 when the row has none.
    int NearestOnRow(int row, int column) const;

    int cursor_ = 0;
    std::bitset<kKeys> lit_ = std::bitset<kKeys>().set();
};

} // namespace kj::search
