#include "jukebox/index/Sync.h"

#include "jukebox/index/SongRow.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace kj::index {
namespace {

// A song the index holds: a hash of its path (a million paths kept as text would double what
// the sync needs), its row and what its file was when last read.
struct Known {
    std::uint64_t key;
    std::int64_t id, size, mtime;
};

std::uint64_t PathKey(std::string_view path) {
    return std::hash<std::string_view>{}(path);
}

class Writer {
public:
    explicit Writer(Database& db)
        : db_(db),
          // By path: a song read again keeps its row, and with it its id.
          upsert_(db.Prepare("INSERT INTO songs(path, size, mtime, title, artist, album_artist, "
                             "album, track, disc, year, genre, seconds, credit, sort_artist) "
                             "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14) "
                             "ON CONFLICT(path) DO UPDATE SET size = excluded.size, "
                             "mtime = excluded.mtime, title = excluded.title, "
                             "artist = excluded.artist, album_artist = excluded.album_artist, "
                             "album = excluded.album, track = excluded.track, "
                             "disc = excluded.disc, year = excluded.year, genre = excluded.genre, "
                             "seconds = excluded.seconds, credit = excluded.credit, "
                             "sort_artist = excluded.sort_artist")),
          remove_(db.Prepare("DELETE FROM songs WHERE id = ?1")) {}

    // The rows in one transaction.
    void Write(const std::vector<SongRow>& rows) {
        Transaction t(db_);
        for (const SongRow& r : rows) {
            Statement& s = upsert_;
            s.Bind(1, r.path).Bind(2, r.size).Bind(3, r.mtime).Bind(4, r.title).Bind(5, r.artist);
            s.Bind(6, r.albumArtist).Bind(7, r.album).Bind(8, r.track).Bind(9, r.disc);
            s.Bind(10, r.year).Bind(11, r.genre).Bind(12, r.seconds).Bind(13, r.credit);
            s.Bind(14, r.sortArtist).Run();
        }
        t.Commit();
    }

    void Remove(const std::vector<std::int64_t>& ids) {
        Transaction t(db_);
        for (const std::int64_t id : ids)
            remove_.Bind(1, id).Run();
        t.Commit();
    }

private:
    Database& db_;
    Statement upsert_, remove_;
};

// The songs the index holds, in the order of their rows: the order of the playlist that first
// named them, so that an unchanged playlist finds each song where the last one ended, with no
// sort and no search. A path out of that order is looked up by its hash, in an index of the rows
// made at the first such path. A second path of the same hash (a chance in ten million at a
// million songs) is told apart by its size and modification time, and written by its path: at
// worst it is read again at each sync.
class KnownSongs {
public:
    // `expected`: about how many songs the index holds (the playlist's length).
    KnownSongs(Database& db, std::size_t expected) {
        // The highest id bounds the rows at once, where counting them reads them all.
        Statement highest = db.Prepare("SELECT max(id) FROM songs");
        if (highest.Step())
            rows_.reserve(std::min(expected, std::size_t(highest.Int(0))));
        Statement s = db.Prepare("SELECT id, size, mtime, path FROM songs ORDER BY id");
        while (s.Step())
            rows_.push_back({PathKey(s.View(3)), s.Int(0), s.Int(1), s.Int(2)});
    }

    std::size_t size() const { return rows_.size(); }
    const Known& operator[](std::size_t at) const { return rows_[at]; }
    Known& operator[](std::size_t at) { return rows_[at]; }

    // The place of the song whose path has `key`, or size() when the index holds none.
    std::size_t Find(std::uint64_t key) {
        if (next_ < rows_.size() && rows_[next_].key == key)
            return next_++;
        if (byKey_.empty() && !rows_.empty()) {
            byKey_.resize(rows_.size());
            std::iota(byKey_.begin(), byKey_.end(), 0u);
            std::stable_sort(byKey_.begin(), byKey_.end(), [&](std::uint32_t a, std::uint32_t b) {
                return rows_[a].key < rows_[b].key;
            });
        }
        const auto held =
            std::lower_bound(byKey_.begin(), byKey_.end(), key,
                             [&](std::uint32_t at, std::uint64_t k) { return rows_[at].key < k; });
        if (held == byKey_.end() || rows_[*held].key != key)
            return rows_.size();
        next_ = *held + 1;
        return *held;
    }

private:
    std::vector<Known> rows_;
    std::size_t next_ = 0;             // where the next path is looked for first
    std::vector<std::uint32_t> byKey_; // places by key, made at the first path out of order
};

// Files looked up through their folder, opened once for the songs that follow in it (a playlist
// lists a folder's songs together): each look-up then walks one name, not the whole path.
class FolderStat {
public:
    FolderStat() = default;
    ~FolderStat() { Close(); }
    FolderStat(const FolderStat&) = delete;
    FolderStat& operator=(const FolderStat&) = delete;

    // `path` is followed by a '\0'.
    bool operator()(std::string_view path, struct stat& st) {
        const std::size_t slash = path.rfind('/');
        if (slash == std::string::npos)
            return ::stat(path.data(), &st) == 0;
        const std::string_view folder(path.data(), slash + 1);
        if (folder != folder_) {
            Close();
            folder_ = folder;
            fd_ = ::open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd_ < 0)
            return ::stat(path.data(), &st) == 0;
        return ::fstatat(fd_, path.data() + slash + 1, &st, 0) == 0;
    }

private:
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }
    std::string folder_;
    int fd_ = -1;
};

// A file's size and modification time (in nanoseconds); a size of -1 when it is gone or no file.
struct FileState {
    std::int64_t size = -1, mtime = 0;
};

FileState StateOf(FolderStat& statOf, std::string_view path) {
    struct stat st {};
    if (!statOf(path, st) || !S_ISREG(st.st_mode))
        return {};
    return {st.st_size, std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

} // namespace

PathList::PathList(const std::vector<std::string>& paths) {
    std::size_t length = 0;
    for (const std::string& path : paths)
        length += path.size() + 1;
    text_.reserve(length);
    ends_.reserve(paths.size());
    for (const std::string& path : paths) {
        text_ += path;
        ends_.push_back(text_.size());
        text_ += '\0';
    }
}

SyncCounts Sync(Database& db, const std::vector<std::string>& playlist,
                const SyncOptions& options) {
    return Sync(db, PathList(playlist), options);
}

SyncCounts Sync(Database& db, const PathList& playlist, const SyncOptions& options) {
    KnownSongs known(db, playlist.size());
    std::vector<bool> seen(known.size());
    std::unordered_map<std::uint64_t, FileState> added; // songs the index did not hold, once read
    Writer writer(db);
    SyncCounts counts;
    const std::size_t total = playlist.size();
    std::vector<SongRow> rows;
    const auto flush = [&](std::size_t done) {
        if (!rows.empty())
            writer.Write(rows);
        rows.clear();
        if (options.progress)
            options.progress(done, total);
    };

    // The look-ups of the files' states are most of a re-check of an unchanged library. A
    // second thread for them was tried: on a busy machine its waits cost more than it saved.
    FolderStat statOf;
    std::size_t done = 0;
    for (std::size_t i = 0; i < playlist.size(); ++i) {
        const std::string_view path = playlist[i];
        if (options.stop && options.stop->load(std::memory_order_relaxed)) {
            flush(done);
            return counts;
        }
        ++done;
        const FileState file = StateOf(statOf, path);
        if (file.size < 0)
            continue; // gone: its row, unseen, goes at the end
        const std::uint64_t key = PathKey(path);
        const std::size_t at = known.Find(key);
        bool isNew = false, named = false; // named: earlier in the playlist
        FileState* last = nullptr;         // as the index holds it
        FileState held;
        if (at < known.size()) {
            held = {known[at].size, known[at].mtime};
            last = &held;
            named = seen[at];
        } else {
            const auto [it, inserted] = added.try_emplace(key, file);
            last = &it->second;
            isNew = inserted;
            named = !inserted;
        }
        const bool same = !isNew && last->size == file.size && last->mtime == file.mtime;
        if (named && same)
            continue; // the playlist names it twice
        if (!named && same) {
            seen[at] = true;
            ++counts.unchanged;
            continue;
        }
        ++(isNew || named ? counts.added : counts.changed);
        *last = file;
        if (at < known.size()) {
            known[at].size = file.size, known[at].mtime = file.mtime;
            seen[at] = true;
        }
        rows.push_back(
            ReadSongRow(std::string(path), file.size, file.mtime, options.preferFullTags));
        if (rows.size() >= options.batch)
            flush(done);
    }
    flush(done);

    std::vector<std::int64_t> gone;
    for (std::size_t i = 0; i < known.size(); ++i)
        if (!seen[i])
            gone.push_back(known[i].id);
    for (std::size_t i = 0; i < gone.size(); i += options.batch) {
        const auto end = gone.begin() + std::ptrdiff_t(std::min(gone.size(), i + options.batch));
        writer.Remove({gone.begin() + std::ptrdiff_t(i), end});
    }
    counts.removed = gone.size();
    counts.finished = true;
    return counts;
}

} // namespace kj::index
