#include "jukebox/index/LibraryCatalog.h"

#include "jukebox/index/Schema.h"
#include "jukebox/index/TextRules.h"

#include <limits>

namespace kj::index {
namespace {

// The artist a song is filed under: its album artist where it has one.
constexpr const char* kCredit = "(CASE album_artist WHEN '' THEN artist ELSE album_artist END)";
constexpr const char* kSongColumns = "songs.id, songs.path, songs.title, songs.artist, "
                                     "songs.album_artist, songs.album, songs.genre, "
                                     "songs.track, songs.disc, songs.year, songs.seconds";

Song SongAt(const Statement& row) {
    return {row.Int(0),      row.Text(1),     row.Text(2), row.Text(3),
            row.Text(4),     row.Text(5),     row.Text(6), int(row.Int(7)),
            int(row.Int(8)), int(row.Int(9)), row.Real(10)};
}

std::unique_ptr<Database> OpenForReading(const std::filesystem::path& path) {
    auto db = std::make_unique<Database>(path, false);
    RegisterRanking(*db);
    return db;
}

// A query's answer, or nothing when the file fails under it (a damaged file is the sync's to
// mend): a guest's key never ends the jukebox.
template <class F>
auto Answer(F&& query) -> decltype(query()) {
    try {
        return query();
    } catch (const DatabaseError&) {
        return {};
    }
}

std::string Sql(std::initializer_list<std::string_view> parts) {
    std::string sql;
    for (const std::string_view part : parts)
        sql += part;
    return sql;
}

} // namespace

LibraryCatalog::LibraryCatalog(const std::filesystem::path& path)
    : LibraryCatalog(OpenForReading(path)) {}

LibraryCatalog::LibraryCatalog(std::unique_ptr<Database> db)
    : db_(std::move(db)),
      search_(db_->Prepare(Sql({"SELECT ", kSongColumns,
                                " FROM songs_text JOIN songs ON songs.id = songs_text.rowid "
                                "WHERE songs_text MATCH ?1 ORDER BY rank_group(songs_text), "
                                "songs.sort_artist, songs.album, songs.disc, songs.track, "
                                "songs.id LIMIT ?2"}))),
      artists_(db_->Prepare(Sql({"SELECT ", kCredit,
                                 " AS credit, min(sort_artist), count(*) FROM songs "
                                 "WHERE credit <> '' GROUP BY credit "
                                 "ORDER BY min(sort_artist), credit"}))),
      albums_(db_->Prepare(Sql({"SELECT album, count(*), max(year) FROM songs WHERE ", kCredit,
                                " = ?1 GROUP BY album ORDER BY max(year), album"}))),
      songs_(db_->Prepare(Sql({"SELECT ", kSongColumns, " FROM songs WHERE ", kCredit,
                               " = ?1 AND album = ?2 ORDER BY disc, track, title, id"}))),
      find_(db_->Prepare(Sql({"SELECT ", kSongColumns, " FROM songs WHERE id = ?1"}))) {}

std::vector<Song> LibraryCatalog::Search(std::string_view typed, std::size_t limit) const {
    return Answer([&] {
        const std::string query = MatchQuery(typed);
        std::vector<Song> found;
        if (query.empty() || limit == 0)
            return found;
        constexpr auto kMaxLimit = std::size_t(std::numeric_limits<std::int64_t>::max());
        search_.Bind(1, query).Bind(2, std::int64_t(std::min(limit, kMaxLimit)));
        while (search_.Step())
            found.push_back(SongAt(search_));
        search_.Reset();
        return found;
    });
}

std::vector<Artist> LibraryCatalog::Artists() const {
    return Answer([&] {
        std::vector<Artist> artists;
        while (artists_.Step())
            artists.push_back({artists_.Text(0), artists_.Text(1), int(artists_.Int(2))});
        artists_.Reset();
        return artists;
    });
}

std::vector<Album> LibraryCatalog::Albums(const std::string& artist) const {
    return Answer([&] {
        std::vector<Album> albums;
        albums_.Bind(1, artist);
        while (albums_.Step())
            albums.push_back({albums_.Text(0), int(albums_.Int(1)), int(albums_.Int(2))});
        albums_.Reset();
        return albums;
    });
}

std::vector<Song> LibraryCatalog::Songs(const std::string& artist, const std::string& album) const {
    return Answer([&] {
        std::vector<Song> songs;
        songs_.Bind(1, artist).Bind(2, album);
        while (songs_.Step())
            songs.push_back(SongAt(songs_));
        songs_.Reset();
        return songs;
    });
}

std::optional<Song> LibraryCatalog::Find(SongId id) const {
    return Answer([&] {
        find_.Bind(1, std::int64_t(id));
        std::optional<Song> song;
        if (find_.Step())
            song = SongAt(find_);
        find_.Reset();
        return song;
    });
}

} // namespace kj::index
