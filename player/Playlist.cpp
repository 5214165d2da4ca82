/*
 * Playlist keeps its entries in a vector with one current index. next() always wraps to the first
 * entry, following() wraps only with repeat, and previous() stops at 0.
 */
#include "player/Playlist.h"

namespace kj::player {

void Playlist::clear() {
    entries_.clear();
    // Releases the vector's memory as well as its entries.
    entries_.shrink_to_fit();
    current_ = 0;
}

void Playlist::append(Entry e) {
    entries_.push_back(std::move(e));
}

void Playlist::resize(std::size_t n) {
    entries_.resize(n);
    // With current_ = 4 and n = 3, entry 0 becomes current.
    if (current_ >= n)
        current_ = 0;
}

bool Playlist::setCurrent(std::size_t n) {
    if (n >= entries_.size())
        return false;
    current_ = n;
    return true;
}

std::optional<std::size_t> Playlist::previous() const {
    if (entries_.empty())
        return std::nullopt;
    return current_ == 0 ? 0 : current_ - 1;
}

std::optional<std::size_t> Playlist::next() const {
    if (entries_.empty())
        return std::nullopt;
    return current_ + 1 < entries_.size() ? current_ + 1 : 0;
}

std::optional<std::size_t> Playlist::following(std::size_t i, bool repeat) const {
    // With 3 entries, following(2, false) gives none and following(2, true) gives 0.
    if (i + 1 < entries_.size())
        return i + 1;
    if (repeat && !entries_.empty())
        return 0;
    return std::nullopt;
}

std::optional<std::size_t> Playlist::last() const {
    if (entries_.empty())
        return std::nullopt;
    return entries_.size() - 1;
}

} // namespace kj::player
