// A big library for the search benchmarks: made-up titles, artists and albums, written straight
// into "library.db" as the index keeps them, with the paths a playlist of the same songs holds.
// Two kinds of names:
//   Syllables: words of two to four of 36 syllables, drawn evenly: only 36 word starts, so that
//       every prefix is shared by many words (the speed benchmarks' library, the hardest case
//       for the index).
//   Words: English words (wamerican's /usr/share/dict/words), drawn as often as in real names,
//       a few very often and most rarely (Zipf); artists of one to three words, one in eight
//       "The ...", one to nine albums an artist, ten songs an album.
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

enum class Names { Syllables, Words };

// `count` songs. Syllables: 50 a artist, 10 an album; one artist in ten is "The ...". Song i's
// file is `folder`/<i>.mp3 under an artist's and album's folder. The same count gives the same
// rows. Throws std::runtime_error when the words' list cannot be read.
std::vector<Row> MakeRows(long count, const std::string& folder, Names names = Names::Syllables);

// The rows into the index at `db` (made when missing), each with `size` and `mtime` as its file
// has them, so that a sync finds them unchanged.
void WriteRows(const std::filesystem::path& db, const std::vector<Row>& rows,
               std::int64_t size = 1000, std::int64_t mtime = 0);

} // namespace kj::bench
