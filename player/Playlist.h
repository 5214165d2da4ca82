#pragma once
// The player's playlist: entries counted from 0, one current entry, and the rules for moving
// between them.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kj::player {

struct Entry {
    std::string path;
    int seconds = -1;    // length as last known, -1 unknown
    std::string display; // "Artist - Title" as last known, empty unknown
};

class Playlist {
public:
    const std::vector<Entry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Entry& at(std::size_t i) { return entries_.at(i); }
    const Entry& at(std::size_t i) const { return entries_.at(i); }

    void clear();
    void append(Entry e);
    // Keeps the first `n` entries, or adds unknown ones up to `n`; the current entry stays while
    // it is in the list, else the first becomes current.
    void resize(std::size_t n);

    // The current entry (0 when the list is empty).
    std::size_t current() const { return current_; }
    // Makes entry n current; a position outside the list changes nothing and gives false.
    bool setCurrent(std::size_t n);

    // The entry before the current one; the first entry stays the first.
    std::optional<std::size_t> previous() const;
    // The entry after the current one; after the last comes the first.
    std::optional<std::size_t> next() const;
    // The entry that follows `i` when a song ends: none after the last unless `repeat`.
    std::optional<std::size_t> following(std::size_t i, bool repeat) const;
    std::optional<std::size_t> last() const;

private:
    std::vector<Entry> entries_;
    std::size_t current_ = 0;
};

} // namespace kj::player
