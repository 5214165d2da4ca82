// The Catalog read from "library.db" through a connection of its own. It reads what the last
// committed sync left: a sync under way on another connection never blocks it (WAL).
#pragma once

#include "jukebox/index/Catalog.h"
#include "jukebox/index/Database.h"

#include <filesystem>
#include <memory>

namespace kj::index {

class LibraryCatalog : public Catalog {
public:
    // Opens the index at `path`, which OpenIndex has made. Throws DatabaseError.
    explicit LibraryCatalog(const std::filesystem::path& path);
    // Reads through `db`, a connection OpenIndex gave.
    explicit LibraryCatalog(std::unique_ptr<Database> db);

    std::vector<Song> Search(std::string_view typed, std::size_t limit) const override;
    std::vector<Artist> Artists() const override;
    std::vector<Album> Albums(const std::string& artist) const override;
    std::vector<Song> Songs(const std::string& artist, const std::string& album) const override;
    std::optional<Song> Find(SongId id) const override;

private:
    std::unique_ptr<Database> db_;
    mutable Statement search_, artists_, albums_, songs_, find_;
};

} // namespace kj::index
