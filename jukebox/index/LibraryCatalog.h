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

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kj::index {

// By song id: the song's place in the library's order.
using LibraryOrder = std::vector<std::uint32_t>;
// Throws DatabaseError.
LibraryOrder ReadOrder(Database& db);

class LibraryCatalog : public Catalog {
public:
    // Opens the index at `path`, which OpenIndex has made; without `readOrder`, the order is
    // given later through SetOrder (read on another thread). Throws DatabaseError.
    explicit LibraryCatalog(const std::filesystem::path& path, bool readOrder = true);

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

    std::unique_ptr<Database> db_;
    mutable Statement matching_, dataVersion_, artists_, albums_, songs_, find_, anyMatch_;
    mutable std::optional<Statement> firstTerm_; // made at the first use
    LibraryOrder place_;
    // Searches answered since the file last changed (its data_version), by query and limit.
    mutable std::map<std::pair<std::string, std::size_t>, std::vector<SongId>> recent_;
    mutable std::int64_t version_ = -1;
};

} // namespace kj::index
