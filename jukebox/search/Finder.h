// Finding a song among many: the search line and browse by artist, album and song, over the
// library's tag index. What the finder lists replaces the page of song cards, one item a card,
// paged by the same keys; the library's own page stays where it was underneath.
#pragma once

#include "jukebox/browser/keys/Paging.h"
#include "jukebox/index/Catalog.h"
#include "jukebox/library/Position.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kj::search {

// What the cards show: the library's own page, or one of the finder's lists.
enum class Level { Library, Search, Artists, Albums, Songs };

// One card of a list.
struct Item {
    std::string title, artist; // the card's two lines
    std::string name;          // the artist or album it opens
    // A song's entry in the playlist; none for an artist or album, or a song the playlist lacks.
    std::optional<library::Position> entry;
    bool song = false;
};

// The songs a search lists at most: ten pages of ten would be enough for a guest, a hundred are.
// Each key asks for the first two pages alone, the ten cards and the column the frame may walk
// into; paging towards their end asks for more, doubling, so that a key stays quick in a big
// library.
inline constexpr std::size_t kSearchLimit = 100;
inline constexpr std::size_t kFirstResults = 20;

// The playlist's entry of each song path, for the number a result card shows.
class PlaylistEntries {
public:
    // Made again only when the playlist's length changed since the last time. The look-ups read
    // `playlist` itself, which must outlive them (the model's own list).
    void Update(const std::vector<std::string>& playlist);
    std::optional<library::Position> Of(const std::string& path) const;

private:
    // The hash of each path with its entry, by hash and entry: 16 bytes a song, where a map of
    // the paths themselves took over a hundred. A hash found is checked against the path.
    std::vector<std::pair<std::uint64_t, library::Position>> entries_;
    const std::vector<std::string>* playlist_ = nullptr;
    std::size_t count_ = 0;
};

class Finder {
public:
    Level level() const { return level_; }
    bool Open() const { return level_ != Level::Library; }
    bool Browsing() const { return Open() && level_ != Level::Search; }
    // The search line's text, as typed (lower case).
    const std::string& typed() const { return typed_; }
    // The artist whose albums or songs are listed, and the album whose songs are.
    const std::string& artist() const { return artist_; }
    const std::string& album() const { return album_; }
    const std::vector<Item>& items() const { return items_; }
    // The page over the list: the item on card 0 and the selected card.
    const browser::Selection& page() const { return page_; }

    // The search line opens empty, over an empty list.
    void StartSearch();
    // A letter, digit or space typed on the search line: the list narrows at once.
    void Type(char c, const index::Catalog& catalog, const PlaylistEntries& entries);
    // The last character typed goes (nothing when none).
    void Erase(const index::Catalog& catalog, const PlaylistEntries& entries);
    // Browse opens on the artists, by sort name.
    void StartBrowse(const index::Catalog& catalog);
    // Enter on card `card`: an artist opens its albums, an album its songs; a song's entry is
    // returned to be played (none when the card holds no song the playlist has).
    std::optional<library::Position> Choose(int card, const index::Catalog& catalog,
                                            const PlaylistEntries& entries);
    // Up one level: songs to albums to artists, where it closes, as does the search.
    void Back(const index::Catalog& catalog);
    void Close();
    // Among the artists, the page goes to the first whose sort name starts with `letter` or, with
    // none, a later letter; false when there is no such artist (or no artists listed).
    bool JumpToLetter(char letter);
    // The paging keys on the list; the search's further results are asked for as the page nears
    // the end of those at hand.
    void Move(browser::Command command, const index::Catalog& catalog,
              const PlaylistEntries& entries);
    // A card clicked is the selected one.
    void Select(int card) { page_.card = std::int16_t(card); }
    // The item on card `card`, none past the end.
    const Item* ItemOn(int card) const;

private:
    void Show(std::vector<Item> items);
    void Search(const index::Catalog& catalog, const PlaylistEntries& entries, std::size_t limit);
    void ListAlbums(const index::Catalog& catalog);
    void ListSongs(const index::Catalog& catalog, const PlaylistEntries& entries);

    Level level_ = Level::Library;
    std::string typed_;
    std::size_t limit_ = 0; // what the search asked for; as many found: there may be more
    std::vector<Item> items_;
    std::vector<index::Artist> artists_; // at the artist level, for the letter jumps
    std::string artist_, album_;         // what the albums and songs levels are of
    browser::Selection page_;
    browser::Selection artistPage_, albumPage_; // where to come back to
};

// The card lines of a song.
Item SongItem(const index::Song& song, const PlaylistEntries& entries);

// The key a guest most likely types next on the letter grid after `typed`, judged by the songs
// listed: the letter or digit that follows the last typed word in most of their titles' and
// artists' words, or a space where most hold that word whole. '\0' when none has the word.
char LikeliestNext(const std::vector<Item>& items, std::string_view typed);

} // namespace kj::search
