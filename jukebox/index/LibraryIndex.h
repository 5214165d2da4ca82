// The library's index as the jukebox owns it: "library.db" in its program folder, brought in line
// with the playlist by a worker thread of its own at the lowest priority, and read through the
// Catalog on the thread that made it. Play never waits for it: until the worker has the file
// open, every query answers nothing.
//
// A file that is not a database, is damaged or cannot be read is moved aside to
// "library.db.bad", said once on the standard error, and built again.
#pragma once

#include "jukebox/index/Catalog.h"
#include "jukebox/index/LibraryCatalog.h"
#include "jukebox/index/Sync.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kj::index {

class LibraryIndex : public Catalog {
public:
    // Starts the worker on `playlist` (the paths as the playlist holds them) for the index at
    // `file`; `preferFullTags` is the setting "PreferFullTags", `closestFirst` the search's
    // order (LibraryCatalog::SetClosestFirst).
    LibraryIndex(std::filesystem::path file, const std::vector<std::string>& playlist,
                 bool preferFullTags, bool closestFirst = false);
    // Stops the worker at its next file (the batch under way is kept or dropped whole).
    ~LibraryIndex() override;
    LibraryIndex(const LibraryIndex&) = delete;
    LibraryIndex& operator=(const LibraryIndex&) = delete;

    struct Progress {
        std::size_t done = 0, total = 0;
        bool finished = false; // the index is in line with the playlist (or has given up)
    };
    Progress progress() const;

    std::vector<Song> Search(std::string_view typed, std::size_t limit) const override;
    std::vector<Artist> Artists() const override;
    std::vector<Album> Albums(const std::string& artist) const override;
    std::vector<Song> Songs(const std::string& artist, const std::string& album) const override;
    std::optional<Song> Find(SongId id) const override;
    std::string NextLetters(std::string_view typed) const override;

private:
    void Run(const PathList& playlist, bool preferFullTags);
    // The reader on the file the worker has open now; null before it has one.
    const Catalog* Reader() const;

    std::filesystem::path file_;
    bool closestFirst_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> done_{0}, total_{0};
    std::atomic<bool> finished_{false};
    std::atomic<int> generation_{0}; // raised each time the worker has (re)made the file
    mutable int readerGeneration_ = 0;
    // The library's order as the worker read it last (at 1,000,000 songs half a second's work,
    // kept off the thread that asks), until the reader takes it.
    mutable std::mutex orderLock_;
    mutable std::optional<LibraryOrder> order_;
    mutable std::unique_ptr<LibraryCatalog> reader_;
    std::thread worker_; // last: started once everything it uses is made
};

// "Indexing 12,345 of 90,000".
std::string ProgressText(std::size_t done, std::size_t total);

} // namespace kj::index
