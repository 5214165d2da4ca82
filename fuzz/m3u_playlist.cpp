// The playlist-file reader: any "winamp.m3u".
#include "fuzz/FuzzSupport.h"
#include "jukebox/library/PlaylistFile.h"

#include <algorithm>

// Writes the input as the playlist file and has GetM3UFile append to a one-entry list; every added
// entry must be non-empty, unpadded, a single line and no #EXT line.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kj::fuzz::Scratch scratch;
    const auto file = scratch.path("winamp.m3u");
    const std::string_view bytes = kj::fuzz::AsText(data, size);
    kj::fuzz::WriteBytes(file, bytes);

    std::vector<std::string> playlist{"kept"};
    kj::library::GetM3UFile(file, playlist);
    FUZZ_CHECK(playlist.front() == "kept"); // entries are appended
    // Newlines plus one bounds the entries: "a\nb" allows two, and an input with no newline still
    // allows one.
    const auto lines = std::size_t(std::ranges::count(bytes, '\n')) + 1;
    FUZZ_CHECK(playlist.size() - 1 <= lines);
    for (std::size_t i = 1; i < playlist.size(); ++i) {
        const std::string& entry = playlist[i];
        FUZZ_CHECK(!entry.empty() && entry.front() != ' ' && entry.back() != ' ');
        FUZZ_CHECK(entry.find('\n') == std::string::npos && !entry.starts_with("#EXT"));
    }
    return 0;
}
