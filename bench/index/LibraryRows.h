// A big library for the search benchmarks: made-up titles, artists and albums of syllable words
// (so that prefixes are shared as in real names), written straight into "library.db" as the
// index keeps them, with the paths a playlist of the same songs holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kj::bench {

struct Row {
    std::string path, title, artist, album;
    int track = 0;
};

// `count` songs: 50 a artist, 10 an album; one artist in ten is "The ...". Song i's file is
// `folder`/<i>.mp3 under an artist's and album's folder. The same count gives the same rows.
std::vector<Row> MakeRows(long count, const std::string& folder);

// The rows into the index at `db` (made when missing), each with `size` and `mtime` as its file
// has them, so that a sync finds them unchanged.
void WriteRows(const std::filesystem::path& db, const std::vector<Row>& rows,
               std::int64_t size = 1000, std::int64_t mtime = 0);

} // namespace kj::bench
