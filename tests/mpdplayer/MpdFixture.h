#pragma once
// What the bridge's process tests share: a music folder that MPD serves, of real encoded songs
// (three 30-second MP3s, an Ogg and a FLAC of a second), and a real MPD over it.
#include "tests/support/JukeboxRig.h"
#include "tests/support/MpdServer.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/TempTree.h"
#include "tests/support/TestMedia.h"

#include <filesystem>
#include <string>
#include <vector>

namespace kj::test {

// The songs, copied into `folder`: a.mp3, b.mp3, c.mp3 (30 s, "Ann - Tone"), two.ogg ("Bob -
// Two", 1 s), three.flac ("Cid - Three", 1 s); their paths in that order.
inline std::vector<std::string> MpdSongs(const std::string& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        paths.push_back(folder + "/" + name);
        fs::copy_file(LongSong(), paths.back());
    }
    paths.push_back(folder + "/two.ogg");
    fs::copy_file(TestMedia().ogg, paths.back());
    paths.push_back(folder + "/three.flac");
    fs::copy_file(TestMedia().flac, paths.back());
    return paths;
}

// Many paths in one batch of the add message: each followed by its NUL, the last one's added by
// PlayerProcess::add.
inline std::string Batch(const std::vector<std::string>& paths) {
    std::string batch;
    for (const std::string& p : paths)
        batch += p + '\0';
    batch.pop_back();
    return batch;
}

inline constexpr std::uintptr_t kAddFiles = 1701;

} // namespace kj::test
