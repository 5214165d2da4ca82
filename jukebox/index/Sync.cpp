#include "jukebox/index/Sync.h"

#include "jukebox/index/SongRow.h"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace kj::index {
namespace {

struct Known {
    std::int64_t id, size, mtime;
};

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

// The songs the index holds, by a hash of their path: a million paths kept as text would double
// what the sync needs. A second path of the same hash (a chance in ten million at a million
// songs) is told apart by its size and modification time, and written by its path: at worst it is
// read again at each sync. A sorted array, not a hash map: 32 bytes a song instead of 64, and
// a bit for whether the playlist has named it.
using KnownSongs = std::vector<std::pair<std::uint64_t, Known>>;

std::uint64_t PathKey(std::string_view path) {
    return std::hash<std::string_view>{}(path);
}

KnownSongs ReadKnownSongs(Database& db) {
    KnownSongs known;
    Statement count = db.Prepare("SELECT count(*) FROM songs");
    if (count.Step())
        known.reserve(std::size_t(count.Int(0)));
    Statement s = db.Prepare("SELECT path, id, size, mtime FROM songs");
    while (s.Step())
        known.emplace_back(PathKey(s.View(0)), Known{s.Int(1), s.Int(2), s.Int(3)});
    std::stable_sort(known.begin(), known.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return known;
}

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
    auto known = ReadKnownSongs(db);
    std::vector<bool> seen(known.size());
    std::unordered_map<std::uint64_t, Known> added; // songs the index did not hold, once read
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

    std::size_t done = 0;
    FolderStat statOf;
    for (std::size_t i = 0; i < playlist.size(); ++i) {
        const std::string_view path = playlist[i];
        if (options.stop && options.stop->load(std::memory_order_relaxed)) {
            flush(done);
            return counts;
        }
        ++done;
        struct stat st {};
        if (!statOf(path, st) || !S_ISREG(st.st_mode))
            continue; // gone: its row, unseen, goes at the end
        const std::int64_t mtime =
            std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        const std::uint64_t key = PathKey(path);
        const auto held =
            std::lower_bound(known.begin(), known.end(), key,
                             [](const auto& a, std::uint64_t b) { return a.first < b; });
        bool isNew = false, named = false; // named: earlier in the playlist
        std::size_t at = known.size();
        Known* found = nullptr;
        if (held != known.end() && held->first == key) {
            at = std::size_t(held - known.begin());
            found = &held->second;
            named = seen[at];
        } else {
            const auto [it, inserted] = added.try_emplace(key, Known{0, st.st_size, mtime});
            found = &it->second;
            isNew = inserted;
            named = !inserted;
        }
        Known& k = *found;
        const bool same = !isNew && k.size == st.st_size && k.mtime == mtime;
        if (named && same)
            continue; // the playlist names it twice
        if (!named && same) {
            seen[at] = true;
            ++counts.unchanged;
            continue;
        }
        ++(isNew || named ? counts.added : counts.changed);
        k = {k.id, st.st_size, mtime};
        if (at < known.size())
            seen[at] = true;
        rows.push_back(ReadSongRow(std::string(path), st.st_size, mtime, options.preferFullTags));
        if (rows.size() >= options.batch)
            flush(done);
    }
    flush(done);

    std::vector<std::int64_t> gone;
    for (std::size_t i = 0; i < known.size(); ++i)
        if (!seen[i] && known[i].second.id)
            gone.push_back(known[i].second.id);
    for (std::size_t i = 0; i < gone.size(); i += options.batch) {
        const auto end = gone.begin() + std::ptrdiff_t(std::min(gone.size(), i + options.batch));
        writer.Remove({gone.begin() + std::ptrdiff_t(i), end});
    }
    counts.removed = gone.size();
    counts.finished = true;
    return counts;
}

} // namespace kj::index
