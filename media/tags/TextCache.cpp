/*
 * Keeps ReadText results in a list ordered by use and indexed by path, each entry stamped with the
 * file's size and modification time so that a changed file is read again.
 */
#include "media/tags/TextCache.h"

#include <filesystem>

namespace kj::tags {

SongText TextCache::read(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    // When the size or time cannot be had, the file is read directly and nothing is cached.
    if (ec)
        return ReadText(path);
    const std::int64_t modified = fs::last_write_time(path, ec).time_since_epoch().count();
    if (ec)
        return ReadText(path);

    if (const auto it = byPath_.find(path); it != byPath_.end()) {
        if (it->second->size == size && it->second->modified == modified) {
            entries_.splice(entries_.begin(), entries_, it->second);
            return it->second->text;
        }
        entries_.erase(it->second);
        byPath_.erase(it);
    }
    SongText text = ReadText(path);
    if (capacity_ == 0)
        return text;
    if (entries_.size() >= capacity_) {
        // The map entry is erased first, while the tail's path is still there to name it, and then
        // the least recently used entry is popped.
        byPath_.erase(entries_.back().path);
        entries_.pop_back();
    }
    entries_.push_front({path, size, modified, text});
    byPath_[path] = entries_.begin();
    return text;
}

} // namespace kj::tags
