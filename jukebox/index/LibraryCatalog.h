// The Catalog read from "library.db" through a connection of its own. It reads what the last
// committed sync left: a sync under way on another connection never blocks it (WAL).
//
// Search finds the matching songs in the full-text index alone and orders them by each song's
// place in the library's order (artist's sort name, artist, album, disc, track), kept in memory:
// no song row is read but the few it returns. Songs a sync adds after that order was read come
// after the others until a new order is read.
#pragma once

#include "jukebox/index/Catalog.h"
#include "jukebox/index/Database.h"
#include "jukebox/index/IndexWords.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kj::index {

// A song's place in the library's order, and the lengths of its title, artist and album (in
// bytes, at most 255) for the closest matches first.
struct Placed {
    std::uint32_t place;
    std::array<std::uint8_t, 3> lengths;
};
// By song id.
using LibraryOrder = std::vector<Placed>;
// Throws DatabaseError.
LibraryOrder ReadOrder(Database& db);

class LibraryCatalog : public Catalog {
public:
    // Opens the index at `path`, which OpenIndex has made; without `readOrder`, the order is
    // given later through SetOrder (read on another thread). Throws DatabaseError.
    explicit LibraryCatalog(const std::filesystem::path& path, bool readOrder = true);

    // With `closest`, the songs of each group of the search (title, artist, album matches) come
    // by the length of the text that matched, shortest first (the typed words are most of it),
    // then in the library's order.
    void SetClosestFirst(bool closest) {
        closestFirst_ = closest;
        recent_.clear();
    }

    std::vector<Song> Search(std::string_view typed, std::size_t limit) const override;
    std::vector<Artist> Artists() const override;
    std::vector<Album> Albums(const std::string& artist) const override;
    std::vector<Song> Songs(const std::string& artist, const std::string& album) const override;
    std::optional<Song> Find(SongId id) const override;
    // The index's words that start with the last typed word, each letter after it tried with
    // the words before.
    std::string NextLetters(std::string_view typed) const override;

    // Reads the library's order again (after a sync has added songs).
    void Refresh();
    void SetOrder(LibraryOrder order);

private:
    // The ids the full-text query `match` finds, ascending.
    std::vector<SongId> Matching(const std::string& match) const;
    // The first `limit` ids of the search for the full-text query `query`, in order.
    std::vector<SongId> Choose(const std::string& query, std::size_t limit) const;
    // The letters that follow `last` in the songs that hold `words` too, into `letters`; false
    // when too many songs hold them.
    bool LettersFromSongs(const std::string& words, const std::string& last,
                          std::string& letters) const;

    std::unique_ptr<Database> db_;
    mutable Statement matching_, dataVersion_, artists_, albums_, songs_, find_, anyMatch_;
    mutable std::optional<Statement> firstTerm_, texts_; // made at the first use
    mutable std::unique_ptr<IndexWords> words_;
    LibraryOrder place_;
    bool closestFirst_ = false;
    // Searches answered since the file last changed (its data_version), by query and limit.
    mutable std::map<std::pair<std::string, std::size_t>, std::vector<SongId>> recent_;
    mutable std::int64_t version_ = -1;
};

} // namespace kj::index
