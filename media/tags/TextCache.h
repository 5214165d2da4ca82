// The tag texts of the songs read lately, so that paging back and forth reads no file twice.
#pragma once

#include "media/tags/SongTags.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>

namespace kj::tags {

class TextCache {
public:
    // At most `capacity` songs are kept (each text at most kMaxTextLength characters per field);
    // the one used longest ago goes first.
    explicit TextCache(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    // ReadText(path), taken from the cache while the file keeps its size and modification time.
    SongText read(const std::string& path);

    std::size_t size() const { return entries_.size(); }

    static constexpr std::size_t kDefaultCapacity = 1000;

private:
    struct Entry {
        std::string path;
        std::uintmax_t size;
        std::int64_t modified;
        SongText text;
    };
    std::size_t capacity_;
    std::list<Entry> entries_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> byPath_;
};

} // namespace kj::tags
