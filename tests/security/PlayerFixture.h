#pragma once
// A really started winamp.exe holding three real songs, entry 1 current, and the state a lying
// peer must not change: the playlist as the player writes it, the current entry and the title.
#include "tests/support/PlayerProcess.h"
#include "tests/support/TestMedia.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace kj::test {

inline constexpr win::LPARAM kClear = 101, kState = 104, kPosition = 105, kWrite = 120,
                             kSetCurrent = 121, kVolume = 122, kCurrent = 125, kInfo = 126;

struct PlayerState {
    std::string playlist; // "winamp.m3u" as written on WM_USER 120
    win::LRESULT current = -1;
    std::string title;
    bool operator==(const PlayerState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const PlayerState& s) {
    return out << "current " << s.current << ", title \"" << s.title << "\", playlist:\n"
               << s.playlist;
}

class RealPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        media = &TestMedia();
        player.start();
        ASSERT_NE(player.hwnd(), 0u) << player.log();
        load();
    }
    void TearDown() override {
        if (HasFailure())
            std::fprintf(stderr, "player log:\n%s\n", player.log().c_str());
    }
    // The three songs, entry 1 current.
    void load() {
        player.user(0, kClear);
        for (const auto& p : {media->tone, media->ogg, media->flac})
            ASSERT_EQ(player.add(p), 1);
        player.user(1, kSetCurrent);
    }
    PlayerState state() const {
        PlayerState s;
        s.current = player.user(0, kCurrent);
        player.user(0, kWrite);
        s.playlist = ReadFile(player.file("winamp.m3u"));
        s.title = player.title();
        return s;
    }

    const Media* media = nullptr;
    PlayerProcess player;
};

} // namespace kj::test
