// What the jukebox keeps from one run to the next, beside the program: the four state keys of
// "jukebox.ini" (the last song, the volume, the visualizer mode, shuffle), the random pool in
// "rndbuffer.m3u", and the venue's "queue.m3u" and "credits.txt". Every file is replaced whole
// (a temporary file and a rename), so a crash leaves the old state or the new one.
//
// A save that fails returns false and is reported once, here, naming the file; the old file
// stays whole and the jukebox goes on. A load gives what it could: a missing file is the empty
// state, and what a kept file could not give back is reported.
#pragma once

#include "jukebox/library/RandomPlay.h"
#include "jukebox/venue/RequestQueue.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kj {

// The state keys as texts: as read (an absent key reads as the settings file's own path), or
// as they are to be written.
struct SessionState {
    std::string lastSong; // the entry before the one that played; empty for none
    std::string volume;   // 0..255
    std::string visnum;   // the visualizer mode
    std::string shuffle;  // "1" on, "0" off
};

class SessionStore {
public:
    explicit SessionStore(std::filesystem::path programFolder);

    std::filesystem::path SettingsPath() const;
    std::filesystem::path PoolPath() const;
    std::filesystem::path QueuePath() const;
    std::filesystem::path CreditsPath() const;

    SessionState ReadState() const;
    // The four keys in one write: the next start finds all of them or none.
    bool SaveState(const SessionState& state) const;

    // The kept pool when `superRandomSetting` turns it on; else, or without one, an empty pool.
    library::RandomPool LoadPool(std::string_view superRandomSetting) const;
    // The pool when `superRandom`, else an empty file.
    bool SavePool(const library::RandomPool& pool, bool superRandom) const;

    // The waiting requests, found in `playlist` by path.
    std::vector<venue::Request> LoadQueue(const std::vector<std::string>& playlist) const;
    bool SaveQueue(const std::vector<venue::Request>& requests) const;
    std::int64_t LoadCredits() const;
    bool SaveCredits(std::int64_t credits) const;

private:
    std::filesystem::path folder_;
};

} // namespace kj
