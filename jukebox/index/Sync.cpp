#include "jukebox/index/Sync.h"

#include "jukebox/index/SongRow.h"

#include <sys/stat.h>
#include <unordered_map>

namespace kj::index {
namespace {

struct Known {
    std::int64_t id, size, mtime;
    bool seen = false;
};

class Writer {
public:
    explicit Writer(Database& db)
        : db_(db), insert_(db.Prepare("INSERT INTO songs(path, size, mtime, title, artist, "
                                      "album_artist, album, track, disc, year, genre, seconds, "
                                      "sort_artist) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, "
                                      "?10, ?11, ?12, ?13)")),
          update_(db.Prepare("UPDATE songs SET path = ?1, size = ?2, mtime = ?3, title = ?4, "
                             "artist = ?5, album_artist = ?6, album = ?7, track = ?8, disc = ?9, "
                             "year = ?10, genre = ?11, seconds = ?12, sort_artist = ?13 "
                             "WHERE id = ?14")),
          remove_(db.Prepare("DELETE FROM songs WHERE id = ?1")) {}

    // The rows in one transaction; `ids[i]` is the row to replace, 0 for a new one.
    void Write(const std::vector<SongRow>& rows, const std::vector<std::int64_t>& ids) {
        Transaction t(db_);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            Statement& s = ids[i] ? update_ : insert_;
            const SongRow& r = rows[i];
            s.Bind(1, r.path).Bind(2, r.size).Bind(3, r.mtime).Bind(4, r.title).Bind(5, r.artist);
            s.Bind(6, r.albumArtist).Bind(7, r.album).Bind(8, r.track).Bind(9, r.disc);
            s.Bind(10, r.year).Bind(11, r.genre).Bind(12, r.seconds).Bind(13, r.sortArtist);
            if (ids[i])
                s.Bind(14, ids[i]);
            s.Run();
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
    Statement insert_, update_, remove_;
};

std::unordered_map<std::string, Known> KnownSongs(Database& db) {
    std::unordered_map<std::string, Known> known;
    Statement s = db.Prepare("SELECT path, id, size, mtime FROM songs");
    while (s.Step())
        known.emplace(s.Text(0), Known{s.Int(1), s.Int(2), s.Int(3)});
    return known;
}

} // namespace

SyncCounts Sync(Database& db, const std::vector<std::string>& playlist,
                const SyncOptions& options) {
    auto known = KnownSongs(db);
    Writer writer(db);
    SyncCounts counts;
    const std::size_t total = playlist.size();
    std::vector<SongRow> rows;
    std::vector<std::int64_t> ids;
    const auto flush = [&](std::size_t done) {
        if (!rows.empty())
            writer.Write(rows, ids);
        rows.clear();
        ids.clear();
        if (options.progress)
            options.progress(done, total);
    };

    std::size_t done = 0;
    for (const std::string& path : playlist) {
        if (options.stop && options.stop->load(std::memory_order_relaxed)) {
            flush(done);
            return counts;
        }
        ++done;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue; // gone: its row, unseen, goes at the end
        const std::int64_t mtime =
            std::int64_t(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        auto [it, isNew] = known.try_emplace(path, Known{0, 0, 0});
        Known& k = it->second;
        if (k.seen)
            continue; // the playlist names it twice
        k.seen = true;
        if (!isNew && k.size == st.st_size && k.mtime == mtime) {
            ++counts.unchanged;
            continue;
        }
        ++(isNew ? counts.added : counts.changed);
        rows.push_back(ReadSongRow(path, st.st_size, mtime, options.preferFullTags));
        ids.push_back(k.id);
        if (rows.size() >= options.batch)
            flush(done);
    }
    flush(done);

    std::vector<std::int64_t> gone;
    for (const auto& [path, k] : known)
        if (!k.seen && k.id)
            gone.push_back(k.id);
    for (std::size_t i = 0; i < gone.size(); i += options.batch) {
        const auto end = gone.begin() + std::ptrdiff_t(std::min(gone.size(), i + options.batch));
        writer.Remove({gone.begin() + std::ptrdiff_t(i), end});
    }
    counts.removed = gone.size();
    counts.finished = true;
    return counts;
}

} // namespace kj::index
