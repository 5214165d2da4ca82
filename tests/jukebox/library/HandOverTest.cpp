#include "jukebox/library/HandOver.h"

#include "tests/jukebox/library/Recorder.h"

#include <gtest/gtest.h>

using namespace kj::library;
using kj::test::Recorder;

TEST(AddSongsToWinamp, EmptiesAppendsEachSongWithItsNulThenSaves) {
    Recorder r;
    AddSongsToWinamp({"/m/a.mp3", "/m/x/c.mp3"}, r.messages());
    using namespace std::string_literals;
    EXPECT_EQ(r.sent, (std::vector<std::string>{"USER 101 w=0", "COPYDATA 100 w=1 /m/a.mp3\0"s,
                                                "COPYDATA 100 w=1 /m/x/c.mp3\0"s, "USER 120 w=0"}));
}

TEST(AddSongsToWinamp, NoSongsStillEmptiesAndSavesThePlaylist) {
    Recorder r;
    AddSongsToWinamp({}, r.messages());
    EXPECT_EQ(r.sent, (std::vector<std::string>{"USER 101 w=0", "USER 120 w=0"}));
}
