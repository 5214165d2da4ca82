// Brings the index in line with the playlist: files new or changed (by path, size and
// modification time) are read and written, files no longer in the playlist or no longer there
// are removed. Writes go in batches, each one transaction, so that a kill at any moment leaves
// the index as the last batch left it, and the next sync takes up from there.
#pragma once

#include "jukebox/index/Database.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kj::index {

struct SyncCounts {
    std::size_t added = 0, changed = 0, removed = 0, unchanged = 0;
    bool finished = false; // false when stopped before the end: nothing was removed then
};

struct SyncOptions {
    bool preferFullTags = false; // the setting "PreferFullTags", as the cards read it
    std::size_t batch = 256;     // files read per transaction
    // Called after each batch and at the end with the files checked and the files in all.
    std::function<void(std::size_t done, std::size_t total)> progress;
    const std::atomic<bool>* stop = nullptr; // set to end the sync at the next file
};

// A playlist's paths packed into one block of text, each followed by a '\0': the worker's own
// copy of a big playlist in half the memory of a vector of strings.
class PathList {
public:
    explicit PathList(const std::vector<std::string>& paths);
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t start = i == 0 ? 0 : ends_[i - 1] + 1;
        return std::string_view(text_).substr(start, ends_[i] - start);
    }

private:
    std::string text_;
    std::vector<std::size_t> ends_;
};

// Throws DatabaseError when the file fails under it.
SyncCounts Sync(Database& db, const PathList& playlist, const SyncOptions& options);
SyncCounts Sync(Database& db, const std::vector<std::string>& playlist, const SyncOptions& options);

} // namespace kj::index
