// The tables of "library.db": one row per song, and the full-text index over its title, artist
// and album kept in step by triggers. The layout's version is the file's user_version; a file of
// another version is emptied and built again.
#pragma once

#include "jukebox/index/Database.h"

#include <filesystem>
#include <memory>

namespace kj::index {

inline constexpr const char* kLibraryFile = "library.db";
inline constexpr int kSchemaVersion = 1;

// The index at `path` opened for reading and writing, in WAL mode, made or brought to this
// version's layout, with the search's ranking function registered. Throws DatabaseError.
std::unique_ptr<Database> OpenIndex(const std::filesystem::path& path);

// The ranking function the search's order needs, on a connection that reads the index.
void RegisterRanking(Database& db);

} // namespace kj::index
