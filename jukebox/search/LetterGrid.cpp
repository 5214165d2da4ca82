#include "jukebox/search/LetterGrid.h"

namespace kj::search {
namespace {

constexpr std::string_view kKeyOrder = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 \b\n";
static_assert(kKeyOrder.size() == LetterGrid::kKeys);

int Wrap(int value, int size) {
    return (value % size + size) % size;
}

} // namespace

char LetterGrid::KeyAt(int place) {
    return place >= 0 && place < kKeys ? kKeyOrder[std::size_t(place)] : '\0';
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
        return kKeyOrder.substr(std::size_t(place), 1);
    }
}

void LetterGrid::Move(browser::Command command) {
    int row = cursor_ / kColumns, column = cursor_ % kColumns;
    switch (command) {
    case browser::Command::Up:
        row = Wrap(row - 1, kRows);
        break;
    case browser::Command::Down:
        row = Wrap(row + 1, kRows);
        break;
    case browser::Command::Left:
        column = Wrap(column - 1, kColumns);
        break;
    case browser::Command::Right:
        column = Wrap(column + 1, kColumns);
        break;
    default:
        return;
    }
    cursor_ = row * kColumns + column;
}

char LetterGrid::Touch(int place) {
    if (place < 0 || place >= kKeys)
        return '\0';
    cursor_ = place;
    return Chosen();
}

} // namespace kj::search
