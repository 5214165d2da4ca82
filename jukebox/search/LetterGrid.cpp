/*
 * Maps the 39 grid places to keys through one ordered string, keeps the lit places in a bitset and
 * moves a single cursor over them. Light rebuilds the lit set from the letters a search could
 * still take, then pulls the cursor onto a lit key. Move, Point and Touch only ever put the cursor
 * on a lit place, so Chosen gives a key that may be typed. Space, delete and done are relit by
 * every Light, so the cursor always has somewhere to go.
 */
#include "jukebox/search/LetterGrid.h"

#include <cctype>
#include <cstdlib>

namespace kj::search {
namespace {

// A key's place is its index here: 0-25 are A-Z, 26-35 are 0-9, and 36, 37 and 38 are space,
// delete and done, all on the last row.
constexpr std::string_view kKeyOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \b\n";
static_assert(kKeyOrder.size() == LetterGrid::kKeys);
// Places below this are letters and digits; from here up are the three keys Light never dims.
constexpr int kLetterAndDigitKeys = 36;

// Modulo that stays in 0..size-1 for negative values too: Wrap(-1, 13) is 12, so a step left from
// the first column lands on the last.
int Wrap(int value, int size) {
    return (value % size + size) % size;
}

} // namespace

char LetterGrid::KeyAt(int place) {
    return place >= 0 && place < kKeys ? kKeyOrder[std::size_t(place)] : '\0';
}

int LetterGrid::PlaceOf(char key) {
    // Lowercase is folded to uppercase first, so 'a' and 'A' both give 0; a character not on the
    // grid gives -1.
    const auto at = kKeyOrder.find(char(std::toupper(static_cast<unsigned char>(key))));
    return key == '\0' || at == std::string_view::npos ? -1 : int(at);
}

std::string_view LetterGrid::Caption(int place) {
    switch (KeyAt(place)) {
    case '\0':
        return {};
    case kSpace:
        return "Space";
    case kDelete:
        return "Del";
    case kDone:
        return "Done";
    default:
        // One character viewed inside the static key string, so the view stays valid after the
        // call.
        return kKeyOrder.substr(std::size_t(place), 1);
    }
}

void LetterGrid::Reset() {
    cursor_ = 0;
    lit_.set();
}

void LetterGrid::Light(std::string_view letters) {
    // Everything is dimmed first, so a letter missing from `letters` stays dim; characters not on
    // the grid are passed over, and repeats do no harm.
    lit_.reset();
    for (int place = kLetterAndDigitKeys; place < kKeys; ++place)
        lit_.set(std::size_t(place));
    for (const char c : letters)
        if (const int place = PlaceOf(c); place >= 0)
            lit_.set(std::size_t(place));
    if (Lit(cursor_))
        return;
    // The search starts on the cursor's own row and goes down, round to the top. With the cursor
    // on "C" (row 0, column 2), row 0 all dim and "P" (place 15) the only lit key on row 1, the
    // cursor lands on P. The last row always has a lit key, so the cursor always moves.
    const int row = cursor_ / kColumns;
    for (int r = 0; r < kRows; ++r)
        if (const int place = NearestOnRow(Wrap(row + r, kRows), cursor_ % kColumns); place >= 0) {
            cursor_ = place;
            return;
        }
}

std::string LetterGrid::Dimmed() const {
    // After Light only letters and digits can appear here; after Reset the string is empty.
    std::string dimmed;
    for (int place = 0; place < kKeys; ++place)
        if (!Lit(place))
            dimmed += KeyAt(place);
    return dimmed;
}

// Ties go to the leftmost column, because only a strictly smaller distance replaces `best`. With
// column 5 asked and columns 3 and 7 lit, the answer is 3. The distance does not wrap round the
// row's ends.
int LetterGrid::NearestOnRow(int row, int column) const {
    int best = -1;
    for (int c = 0; c < kColumns; ++c)
        if (lit_[std::size_t(row * kColumns + c)] &&
            (best < 0 || std::abs(c - column) < std::abs(best - column)))
            best = c;
    return best < 0 ? -1 : row * kColumns + best;
}

void LetterGrid::Move(browser::Command command) {
    const int row = cursor_ / kColumns, column = cursor_ % kColumns;
    int step = 0;
    bool alongRow = false;
    switch (command) {
    case browser::Command::Up:
        step = -1;
        break;
    case browser::Command::Down:
        step = 1;
        break;
    case browser::Command::Left:
        step = -1, alongRow = true;
        break;
    case browser::Command::Right:
        step = 1, alongRow = true;
        break;
    default:
        return;
    }
    // `c` runs from 1 to 12, so each other place of the row is tried once, nearest first in the
    // step's direction, wrapping round the row's end; the cursor's own place is never tried.
    if (alongRow) {
        for (int c = 1; c < kColumns; ++c)
            if (const int place = row * kColumns + Wrap(column + step * c, kColumns); Lit(place)) {
                cursor_ = place;
                return;
            }
        // Alone on its row: on to the next lit key, row by row.
        for (int p = 1; p < kKeys; ++p)
            if (const int place = Wrap(cursor_ + step * p, kKeys); Lit(place)) {
                cursor_ = place;
                return;
            }
        // With no other lit key anywhere, the cursor stays where it was.
        return;
    }
    // Up from "C" (row 0, column 2) first tries row 2, where column 2 is "2" (place 28); with
    // every digit dim it takes column 10, the space. If no other row has a lit key, the cursor
    // stays.
    for (int r = 1; r < kRows; ++r)
        if (const int place = NearestOnRow(Wrap(row + step * r, kRows), column); place >= 0) {
            cursor_ = place;
            return;
        }
}

bool LetterGrid::Point(char key) {
    const int place = PlaceOf(key);
    // An unknown key gives -1, which Lit rejects, so the cursor stays and false comes back.
    if (!Lit(place))
        return false;
    cursor_ = place;
    return true;
}

char LetterGrid::Touch(int place) {
    // A touch on a dim key or outside 0..38 returns '\0' and leaves the cursor where it was.
    if (!Lit(place))
        return '\0';
    cursor_ = place;
    return Chosen();
}

} // namespace kj::search
