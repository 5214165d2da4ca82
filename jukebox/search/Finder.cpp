/*
 * Runs the finder's levels over the catalog. Typing and erasing run the search again, and browse
 * steps from artists to albums to songs and back. Each new list replaces items_ through Show,
 * which resets the page. PlaylistEntries maps each song path to its playlist entry, so a result
 * card can show and play it; it must be updated with the playlist before the lists are built. Move
 * fetches more search results as paging nears their end, and LikeliestNext reads the listed items
 * to suggest the next key.
 */
#include "jukebox/search/Finder.h"

#include "jukebox/core/Layout.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace kj::search {
namespace {

std::string Count(int songs) {
    // "1 song", but "0 songs" and "2 songs".
    return std::to_string(songs) + (songs == 1 ? " song" : " songs");
}

// The name after the last "/" without its extension: what a song without tags shows.
std::string FileTitle(const std::string& path) {
    // With no "/", npos + 1 is 0 and the whole path is the name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    // A dot at position 0 is kept, so a name like ".mp3" stays whole.
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0)
        name.resize(dot);
    return name;
}

std::uint64_t PathHash(std::string_view path) {
    return std::hash<std::string_view>{}(path);
}

} // namespace

void PlaylistEntries::Update(const std::vector<std::string>& playlist) {
    // Otherwise the table stays; an entry found through a stale hash is still checked against the
    // path in Of.
    if (playlist_ == &playlist && count_ == playlist.size())
        return;
    entries_.clear();
    // Frees the memory of a larger earlier table before reserving for this one.
    entries_.shrink_to_fit();
    entries_.reserve(playlist.size());
    for (std::size_t i = 0; i < playlist.size(); ++i)
        entries_.emplace_back(PathHash(playlist[i]), library::Position(i));
    // Sorted by hash, then by entry, so equal hashes lie together, lowest entry first.
    std::sort(entries_.begin(), entries_.end());
    playlist_ = &playlist;
    count_ = playlist.size();
}

// The first entry of a song listed twice is the one shown: the lowest of its hash.
std::optional<library::Position> PlaylistEntries::Of(const std::string& path) const {
    if (!playlist_)
        return std::nullopt;
    const std::uint64_t hash = PathHash(path);
    // lower_bound with entry 0 lands on the first pair of this hash; the scan walks that run,
    // skipping paths that only share the hash and entries past the playlist's end.
    for (auto it = std::lower_bound(entries_.begin(), entries_.end(),
                                    std::pair{hash, library::Position(0)});
         it != entries_.end() && it->first == hash; ++it)
        if (std::size_t(it->second) < playlist_->size() &&
            (*playlist_)[std::size_t(it->second)] == path)
            return it->second;
    return std::nullopt;
}

Item SongItem(const index::Song& song, const PlaylistEntries& entries) {
    Item item;
    // An untagged song shows its file name without extension.
    item.title = song.title.empty() ? FileTitle(song.path) : song.title;
    item.artist = song.artist;
    item.entry = entries.Of(song.path);
    item.song = true;
    return item;
}

char LikeliestNext(const std::vector<Item>& items, std::string_view typed) {
    const auto space = typed.find_last_of(' ');
    // A typed line ending in a space leaves the last word empty: a new word is starting.
    const std::string_view last = space == std::string_view::npos ? typed : typed.substr(space + 1);
    const auto lower = [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); };
    const auto wordCharacter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
    };
    const auto startsWith = [&](std::string_view word, std::string_view start) {
        return word.size() >= start.size() &&
               std::equal(start.begin(), start.end(), word.begin(),
                          [&](char a, char b) { return lower(a) == lower(b); });
    };
    // A new word is none of those typed already.
    std::vector<std::string_view> before;
    // Words are collected only for a new word, so a suggestion skips any word that starts with one
    // already typed. Example: "love " gives before = {"love"}.
    for (std::size_t at = 0; last.empty() && at < typed.size();) {
        const std::size_t end = std::min(typed.find(' ', at), typed.size());
        if (end > at)
            before.push_back(typed.substr(at, end - at));
        at = end + 1;
    }
    std::map<char, int> votes;
    for (const Item& item : items) {
        std::set<char> nexts; // a song votes once for each key it offers
        for (const std::string* field : {&item.title, &item.artist})
            for (std::size_t at = 0; at < field->size();) {
                std::size_t end = at;
                // Bytes of 0x80 and above count as word characters, so multi-byte letters stay
                // inside their words.
                while (end < field->size() && wordCharacter((*field)[end]))
                    ++end;
                const std::string_view word(field->data() + at, end - at);
                const bool typedBefore = std::any_of(before.begin(), before.end(),
                                                     [&](auto w) { return startsWith(word, w); });
                // Example: after "lo", the title "Love Lost" offers 'v' and 's', and a word that
                // is exactly "lo" offers a space.
                if (!word.empty() && !typedBefore && startsWith(word, last)) {
                    if (word.size() > last.size())
                        nexts.insert(lower(word[last.size()]));
                    else if (!last.empty())
                        nexts.insert(' ');
                }
                // Skips the separator; a run of separators yields empty words, which the check
                // above ignores.
                at = end + 1;
            }
        for (const char c : nexts)
            ++votes[c];
    }
    char best = '\0';
    int most = 0;
    // Only a strictly larger count replaces the best, so on a tie the character that sorts first
    // in the map wins.
    for (const auto& [c, n] : votes)
        if (n > most)
            best = c, most = n;
    return best;
}

void Finder::Show(std::vector<Item> items) {
    items_ = std::move(items);
    // Each new list starts from a default Selection; Back and Move restore page_ afterwards to
    // stay where they were.
    page_ = {};
}

void Finder::StartSearch() {
    level_ = Level::Search;
    typed_.clear();
    artists_.clear();
    Show({});
}

void Finder::Type(char c, const index::Catalog& catalog, const PlaylistEntries& entries) {
    if (level_ != Level::Search)
        return;
    // Stored in lower case, whatever key came.
    typed_ += char(std::tolower(static_cast<unsigned char>(c)));
    // A keystroke asks for the first kFirstResults only; Move asks for more.
    Search(catalog, entries, kFirstResults);
}

void Finder::Erase(const index::Catalog& catalog, const PlaylistEntries& entries) {
    if (level_ != Level::Search || typed_.empty())
        return;
    typed_.pop_back();
    Search(catalog, entries, kFirstResults);
}

void Finder::Search(const index::Catalog& catalog, const PlaylistEntries& entries,
                    std::size_t limit) {
    std::vector<Item> items;
    for (const index::Song& song : catalog.Search(typed_, limit))
        items.push_back(SongItem(song, entries));
    // Kept so that Move can tell a full result, one that may have more, from a complete one.
    limit_ = limit;
    Show(std::move(items));
}

void Finder::StartBrowse(const index::Catalog& catalog) {
    level_ = Level::Artists;
    typed_.clear();
    artists_ = catalog.Artists();
    std::vector<Item> items;
    items.reserve(artists_.size());
    for (const index::Artist& artist : artists_)
        items.push_back({artist.name, Count(artist.songs), artist.name, std::nullopt, false});
    Show(std::move(items));
}

void Finder::ListAlbums(const index::Catalog& catalog) {
    std::vector<Item> items;
    for (const index::Album& album : catalog.Albums(artist_)) {
        std::string line = Count(album.songs);
        // Example: "1999 - 12 songs"; a year of 0 or less is left off.
        if (album.year > 0)
            line = std::to_string(album.year) + " - " + line;
        items.push_back({album.name, std::move(line), album.name, std::nullopt, false});
    }
    Show(std::move(items));
}

void Finder::ListSongs(const index::Catalog& catalog, const PlaylistEntries& entries) {
    std::vector<Item> items;
    for (const index::Song& song : catalog.Songs(artist_, album_))
        items.push_back(SongItem(song, entries));
    Show(std::move(items));
}

std::optional<library::Position> Finder::Choose(int card, const index::Catalog& catalog,
                                                const PlaylistEntries& entries) {
    const Item* item = ItemOn(card);
    if (!item)
        return std::nullopt;
    // A song the playlist lacks returns none, and the list stays as it is.
    if (item->song)
        return item->entry;
    if (level_ == Level::Artists) {
        // The page is saved so that Back can return to it.
        artistPage_ = page_;
        artist_ = item->name;
        level_ = Level::Albums;
        ListAlbums(catalog);
    } else if (level_ == Level::Albums) {
        albumPage_ = page_;
        album_ = item->name;
        level_ = Level::Songs;
        ListSongs(catalog, entries);
    }
    return std::nullopt;
}

void Finder::Back(const index::Catalog& catalog) {
    switch (level_) {
    case Level::Songs:
        level_ = Level::Albums;
        ListAlbums(catalog);
        // Restored after ListAlbums, because Show reset it.
        page_ = albumPage_;
        return;
    case Level::Albums:
        StartBrowse(catalog);
        page_ = artistPage_;
        return;
    // The search, the artists and the library level all close.
    default:
        Close();
        return;
    }
}

void Finder::Close() {
    level_ = Level::Library;
    typed_.clear();
    artists_.clear();
    Show({});
}

bool Finder::JumpToLetter(char letter) {
    if (level_ != Level::Artists)
        return false;
    const char wanted = char(std::tolower(static_cast<unsigned char>(letter)));
    for (std::size_t i = 0; i < artists_.size(); ++i) {
        const std::string& sortName = artists_[i].sortName;
        // The first artist whose sort name's first byte is at or past the letter; in the listed
        // order, "q" with no q artist lands on the first later letter.
        if (!sortName.empty() && sortName.front() >= wanted) {
            page_ = {library::Position(i), 0, true};
            return true;
        }
    }
    return false;
}

void Finder::Move(browser::Command command, const index::Catalog& catalog,
                  const PlaylistEntries& entries) {
    // More is asked for only on a search whose list is full, below kSearchLimit, and within two
    // pages of its end. The limits run 20, 40, 80, 100.
    if (level_ == Level::Search && items_.size() == limit_ && limit_ < kSearchLimit &&
        std::size_t(page_.pageStart) + 2 * std::size_t(kCardCount) >= items_.size()) {
        const browser::Selection at = page_;
        Search(catalog, entries, std::min(2 * limit_, kSearchLimit));
        // The page is put back, because Search reset it through Show.
        page_ = at;
    }
    if (items_.empty())
        return;
    // Pages over the items the way the song cards page over the playlist.
    page_ = browser::MoveSelection(command, page_, library::Position(items_.size()));
}

const Item* Finder::ItemOn(int card) const {
    const library::Position i = page_.pageStart + card;
    // A negative card, or one past the last item, gives null.
    return card >= 0 && i >= 0 && i < library::Position(items_.size()) ? &items_[std::size_t(i)]
                                                                       : nullptr;
}

} // namespace kj::search
