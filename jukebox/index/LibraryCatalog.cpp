#include "jukebox/index/LibraryCatalog.h"

#include "jukebox/index/TextRules.h"

#include <QString>
#include <algorithm>
#include <cctype>
#include <iterator>
#include <limits>

namespace kj::index {
namespace {

constexpr const char* kSongColumns = "id, path, title, artist, album_artist, album, genre, track, "
                                     "disc, year, seconds";
// The library's order, which browse and search share.
constexpr const char* kOrder = "sort_artist, credit, album, disc, track, id";
constexpr std::uint32_t kNoPlace = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kRecentAnswers = 512;
// Songs whose words give the letters that can follow: past this many, the words typed before
// are common ones, and a look-up for each letter ends at its first song.
constexpr std::int64_t kLettersFromSongs = 2000;

bool LetterOrDigit(char c) {
    return kLettersAndDigits.find(c) != std::string_view::npos;
}

Song SongAt(const Statement& row) {
    return {row.Int(0),      row.Text(1),     row.Text(2), row.Text(3),
            row.Text(4),     row.Text(5),     row.Text(6), int(row.Int(7)),
            int(row.Int(8)), int(row.Int(9)), row.Real(10)};
}

std::string Sql(std::initializer_list<std::string_view> parts) {
    std::string sql;
    for (const std::string_view part : parts)
        sql += part;
    return sql;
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

bool Holds(const std::vector<SongId>& ascending, std::size_t& at, SongId id) {
    while (at < ascending.size() && ascending[at] < id)
        ++at;
    return at < ascending.size() && ascending[at] == id;
}

} // namespace

LibraryOrder ReadOrder(Database& db) {
    LibraryOrder place;
    Statement order = db.Prepare(Sql({"SELECT id, length(CAST(title AS BLOB)), "
                                      "length(CAST(artist AS BLOB)), length(CAST(album AS BLOB)) "
                                      "FROM songs ORDER BY ",
                                      kOrder}));
    const auto capped = [&](int column) {
        return std::uint8_t(std::min<std::int64_t>(order.Int(column), 255));
    };
    for (std::uint32_t n = 0; order.Step(); ++n) {
        const auto id = std::size_t(order.Int(0));
        if (id >= place.size())
            place.resize(std::max(id + 1, place.size() * 3 / 2), Placed{kNoPlace, {}});
        place[id] = {n, {capped(1), capped(2), capped(3)}};
    }
    return place;
}

LibraryCatalog::LibraryCatalog(const std::filesystem::path& path, bool readOrder)
    : db_(std::make_unique<Database>(path, false)),
      matching_(db_->Prepare("SELECT rowid FROM songs_text WHERE songs_text MATCH ?1")),
      dataVersion_(db_->Prepare("PRAGMA data_version")),
      artists_(db_->Prepare("SELECT credit, sort_artist, count(*) FROM songs WHERE credit <> '' "
                            "GROUP BY sort_artist, credit ORDER BY sort_artist, credit")),
      albums_(db_->Prepare("SELECT album, count(*), max(year) FROM songs WHERE sort_artist = ?1 "
                           "AND credit = ?2 GROUP BY album ORDER BY max(year), album")),
      songs_(db_->Prepare(Sql({"SELECT ", kSongColumns,
                               " FROM songs WHERE sort_artist = ?1 AND credit = ?2 AND album = ?3 "
                               "ORDER BY disc, track, title, id"}))),
      find_(db_->Prepare(Sql({"SELECT ", kSongColumns, " FROM songs WHERE id = ?1"}))),
      anyMatch_(db_->Prepare("SELECT 1 FROM songs_text WHERE songs_text MATCH ?1 LIMIT 1")) {
    if (readOrder)
        Refresh();
}

void LibraryCatalog::Refresh() {
    Answer([&] {
        SetOrder(ReadOrder(*db_));
        return 0;
    });
}

void LibraryCatalog::SetOrder(LibraryOrder order) {
    place_ = std::move(order);
    recent_.clear();
}

std::vector<SongId> LibraryCatalog::Matching(const std::string& match) const {
    std::vector<SongId> ids;
    matching_.Bind(1, match);
    while (matching_.Step())
        ids.push_back(matching_.Int(0));
    matching_.Reset();
    std::sort(ids.begin(), ids.end()); // in rowid order already; a sort of sorted ids is cheap
    return ids;
}

std::vector<Song> LibraryCatalog::Search(std::string_view typed, std::size_t limit) const {
    return Answer([&] {
        std::vector<Song> found;
        const std::string query = MatchQuery(typed);
        if (query.empty() || limit == 0)
            return found;
        // The answers given since the index last changed: a guest's first letters come again
        // and again, and a key taken back asks what was asked before.
        dataVersion_.Step();
        if (const std::int64_t version = dataVersion_.Int(0); version != version_) {
            version_ = version;
            recent_.clear();
        }
        dataVersion_.Reset();
        auto answer = recent_.find({query, limit});
        if (answer == recent_.end()) {
            if (recent_.size() >= kRecentAnswers)
                recent_.clear();
            answer = recent_.emplace(std::pair{query, limit}, Choose(query, limit)).first;
        }
        for (const SongId id : answer->second) {
            find_.Bind(1, std::int64_t(id));
            if (find_.Step())
                found.push_back(SongAt(find_));
            find_.Reset();
        }
        return found;
    });
}

std::vector<SongId> LibraryCatalog::Choose(const std::string& query, std::size_t limit) const {
    // Songs whose title holds every word, then whose artist does, then whose album does,
    // then the rest, each in the library's order. A group that fills the answer ends the
    // search: a guest's first letter asks the title's index alone.
    const std::string groups[] = {"{title} : (" + query + ")", "{artist} : (" + query + ")",
                                  "{album} : (" + query + ")", query};
    std::vector<SongId> chosen, earlier; // earlier: every song of the groups before, ascending
    for (std::size_t g = 0; g < std::size(groups); ++g) {
        const std::string& group = groups[g];
        const bool byLength = closestFirst_ && g < 3;
        const std::vector<SongId> ids = Matching(group);
        std::vector<std::pair<std::uint64_t, SongId>> ranked;
        std::size_t at = 0;
        for (const SongId id : ids) {
            if (Holds(earlier, at, id))
                continue;
            const auto i = std::size_t(id);
            // A song added after the order was read comes after the others, by id.
            const bool placed = i < place_.size() && place_[i].place != kNoPlace;
            std::uint64_t rank = placed ? place_[i].place : kNoPlace + std::uint64_t(id);
            if (byLength)
                rank += std::uint64_t(placed ? place_[i].lengths[g] : 255) << 40;
            ranked.emplace_back(rank, id);
        }
        const auto end =
            ranked.begin() + std::ptrdiff_t(std::min(limit - chosen.size(), ranked.size()));
        std::partial_sort(ranked.begin(), end, ranked.end());
        for (auto it = ranked.begin(); it != end; ++it)
            chosen.push_back(it->second);
        if (chosen.size() == limit)
            break;
        std::vector<SongId> both;
        both.reserve(earlier.size() + ids.size());
        std::set_union(earlier.begin(), earlier.end(), ids.begin(), ids.end(),
                       std::back_inserter(both));
        earlier = std::move(both);
    }
    return chosen;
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
        albums_.Bind(1, SortName(QString::fromStdString(artist))).Bind(2, artist);
        while (albums_.Step())
            albums.push_back({albums_.Text(0), int(albums_.Int(1)), int(albums_.Int(2))});
        albums_.Reset();
        return albums;
    });
}

std::vector<Song> LibraryCatalog::Songs(const std::string& artist, const std::string& album) const {
    return Answer([&] {
        std::vector<Song> songs;
        songs_.Bind(1, SortName(QString::fromStdString(artist))).Bind(2, artist).Bind(3, album);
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

// After other words, the songs that hold them all and a word starting with the last are read
// and split into words as the index splits them: one query, not one for each letter, which
// would seek through every song of a letter that no song of those words has.
bool LibraryCatalog::LettersFromSongs(const std::string& words, const std::string& last,
                                      std::string& letters) const {
    if (!texts_) {
        texts_.emplace(db_->Prepare(
            "SELECT title, artist, album FROM songs_text WHERE songs_text MATCH ?1 LIMIT ?2"));
        words_ = std::make_unique<IndexWords>(db_->handle());
    }
    bool lit[128] = {};
    const auto word = [&](std::string_view w) {
        if (w.size() > last.size() && w.starts_with(last) && LetterOrDigit(w[last.size()]))
            lit[int(w[last.size()])] = true;
    };
    texts_->Bind(1, MatchQuery(words + ' ' + last)).Bind(2, kLettersFromSongs + 1);
    std::int64_t songs = 0;
    while (texts_->Step()) {
        if (++songs > kLettersFromSongs) {
            texts_->Reset();
            return false;
        }
        for (int column = 0; column < 3; ++column)
            words_->Split(texts_->View(column), word);
    }
    texts_->Reset();
    for (char c = '0'; c <= 'z'; ++c)
        if (lit[int(c)])
            letters += c;
    return true;
}

std::string LibraryCatalog::NextLetters(std::string_view typed) const {
    std::string words(typed), last;
    for (char& c : words)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (const auto space = words.find_last_of(' '); space == std::string::npos)
        last = std::exchange(words, {});
    else
        last = words.substr(space + 1), words.resize(space);
    if (!std::all_of(last.begin(), last.end(), LetterOrDigit))
        return std::string(kLettersAndDigits);
    try {
        std::string letters;
        const bool alone = MatchQuery(words).empty();
        if (!alone && LettersFromSongs(words, last, letters))
            return letters;
        // The index's own list of words, read in order: one look-up for each letter that
        // follows `last` in some word, the next starting past it.
        if (!firstTerm_) {
            db_->Exec("CREATE VIRTUAL TABLE IF NOT EXISTS temp.songs_terms USING "
                      "fts5vocab(main, 'songs_text', 'row')");
            firstTerm_.emplace(db_->Prepare(
                "SELECT term FROM temp.songs_terms WHERE term >= ?1 AND term < ?2 LIMIT 1"));
        }
        for (char from = '0'; from <= 'z';) {
            firstTerm_->Bind(1, last + from).Bind(2, last + char('z' + 1));
            const bool found = firstTerm_->Step();
            const std::string term = found ? firstTerm_->Text(0) : std::string();
            firstTerm_->Reset();
            if (!found || term.size() <= last.size())
                break;
            const char next = term[last.size()];
            from = char(next + 1);
            if (!LetterOrDigit(next))
                continue;
            // A word of its own is in some song; beside other words, a song must hold them all.
            bool any = alone;
            if (!any) {
                anyMatch_.Bind(1, MatchQuery(words + ' ' + last + next));
                any = anyMatch_.Step();
                anyMatch_.Reset();
            }
            if (any)
                letters += next;
        }
        return letters;
    } catch (const DatabaseError&) {
        return std::string(kLettersAndDigits);
    }
}

} // namespace kj::index
