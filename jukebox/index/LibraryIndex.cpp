#include "jukebox/index/LibraryIndex.h"

#include "jukebox/index/LibraryCatalog.h"
#include "jukebox/index/Schema.h"
#include "jukebox/index/Sync.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace kj::index {
namespace {

// The worker yields the processors to everything else: play, the window, the player. The
// lowest nice value rather than the idle class: a machine kept busy must still let the worker
// reach its stop, or the shutdown would wait for it.
void LowerThisThreadsPriority() {
    ::setpriority(PRIO_PROCESS, ::gettid(), 19);
}

// The file and what SQLite keeps beside it moved aside, so that the next open starts afresh.
void MoveAside(const std::filesystem::path& file, const std::string& why) {
    std::error_code ec;
    const std::filesystem::path bad = file.string() + ".bad";
    std::filesystem::rename(file, bad, ec);
    if (ec)
        std::filesystem::remove(file, ec);
    for (const char* beside : {"-wal", "-shm", "-journal"}) {
        std::filesystem::remove(file.string() + beside, ec);
    }
    std::fprintf(stderr,
                 "Kestrivane: the library index %s could not be read (%s); it is moved "
                 "to %s and built again.\n",
                 file.c_str(), why.c_str(), bad.c_str());
}

std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    for (auto i = std::ptrdiff_t(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(std::size_t(i), ",");
    return digits;
}

} // namespace

std::string ProgressText(std::size_t done, std::size_t total) {
    return "Indexing " + Grouped(done) + " of " + Grouped(total);
}

// The worker's copy of the playlist packed, made here: a copy of the strings first would double
// the memory the jukebox needs at its peak.
LibraryIndex::LibraryIndex(std::filesystem::path file, const std::vector<std::string>& playlist,
                           bool preferFullTags, bool closestFirst)
    : file_(std::move(file)), closestFirst_(closestFirst), total_(playlist.size()),
      worker_([this, p = PathList(playlist), preferFullTags] { Run(p, preferFullTags); }) {}

LibraryIndex::~LibraryIndex() {
    stop_ = true;
    worker_.join();
}

void LibraryIndex::Run(const PathList& playlist, bool preferFullTags) {
    LowerThisThreadsPriority();
    SyncOptions options;
    options.preferFullTags = preferFullTags;
    options.stop = &stop_;
    options.progress = [this](std::size_t done, std::size_t) { done_ = done; };
    // A damaged file is moved aside once; a second failure leaves the index empty for this run.
    for (int attempt = 0; attempt < 2 && !stop_; ++attempt) {
        try {
            const auto db = OpenIndex(file_);
            const auto publish = [&] {
                LibraryOrder order = ReadOrder(*db);
                const std::lock_guard lock(orderLock_);
                order_ = std::move(order);
            };
            publish(); // the songs a run before has left
            ++generation_;
            Sync(*db, playlist, options);
            if (!stop_)
                publish(); // the songs this sync has added take their places
            break;
        } catch (const DatabaseError& e) {
            if (!e.damaged() || attempt > 0) {
                std::fprintf(stderr, "Kestrivane: the library index stopped: %s\n", e.what());
                break;
            }
            MoveAside(file_, e.what());
        }
    }
    finished_ = true;
}

LibraryIndex::Progress LibraryIndex::progress() const {
    return {done_, total_, finished_};
}

const Catalog* LibraryIndex::Reader() const {
    if (const int now = generation_; now != readerGeneration_) {
        reader_.reset();
        try {
            reader_ = std::make_unique<LibraryCatalog>(file_, false);
            reader_->SetClosestFirst(closestFirst_);
            readerGeneration_ = now;
        } catch (const DatabaseError&) {
            // Asked again at the next query.
        }
    }
    if (reader_) {
        const std::lock_guard lock(orderLock_);
        if (order_) {
            reader_->SetOrder(std::move(*order_));
            order_.reset();
        }
    }
    return reader_.get();
}

std::vector<Song> LibraryIndex::Search(std::string_view typed, std::size_t limit) const {
    const Catalog* r = Reader();
    return r ? r->Search(typed, limit) : std::vector<Song>{};
}

std::vector<Artist> LibraryIndex::Artists() const {
    const Catalog* r = Reader();
    return r ? r->Artists() : std::vector<Artist>{};
}

std::vector<Album> LibraryIndex::Albums(const std::string& artist) const {
    const Catalog* r = Reader();
    return r ? r->Albums(artist) : std::vector<Album>{};
}

std::vector<Song> LibraryIndex::Songs(const std::string& artist, const std::string& album) const {
    const Catalog* r = Reader();
    return r ? r->Songs(artist, album) : std::vector<Song>{};
}

std::optional<Song> LibraryIndex::Find(SongId id) const {
    const Catalog* r = Reader();
    return r ? r->Find(id) : std::nullopt;
}

std::string LibraryIndex::NextLetters(std::string_view typed) const {
    const Catalog* r = Reader();
    return r ? r->NextLetters(typed) : Catalog::NextLetters(typed);
}

} // namespace kj::index
