// The bridge's pure rules: the path mapping and the monitor's sample conversion.
#include "mpdplayer/BridgeSettings.h"
#include "mpdplayer/FifoFeed.h"
#include "mpdplayer/PathMap.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

using namespace kj::mpd;

namespace {

// Each case gives a music root, a jukebox path and the MPD URI it must become, or nullopt where
// the path is refused: outside the root, the root itself, or holding "..", "." or an empty
// segment. An empty root lets an absolute path through unchanged.
TEST(PathMap, JukeboxPathsAndUrisGoBothWays) {
    struct Case {
        const char* root;
        const char* path;
        std::optional<std::string> uri;
    };
    const Case cases[] = {
        {"/srv/music", "/srv/music/a/b.mp3", "a/b.mp3"},
        {"/srv/music/", "/srv/music/b.mp3", "b.mp3"}, // a trailing slash changes nothing
        {"/srv/music", "/srv/musicals/b.mp3", std::nullopt},
        {"/srv/music", "/srv/music", std::nullopt},
        {"/srv/music", "/srv/music/", std::nullopt},
        {"/srv/music", "/srv/music/../etc/passwd", std::nullopt},
        {"/srv/music", "/srv/music/a/./b.mp3", std::nullopt},
        {"/srv/music", "/srv/music/a//b.mp3", std::nullopt},
        {"/srv/music", "/other/b.mp3", std::nullopt},
        {"", "/any/where.mp3", "/any/where.mp3"},
        {"/", "/srv/b.mp3", "srv/b.mp3"},
    };
    for (const Case& c : cases) {
        const PathMap map(c.root);
        EXPECT_EQ(map.toUri(c.path), c.uri) << c.root << " " << c.path;
        // Only mapped paths go back through toPath, which must rebuild exactly the given path, so
        // "/srv/music/" as root still yields "/srv/music/b.mp3".
        if (c.uri) {
            EXPECT_EQ(map.toPath(*c.uri), c.path) << "back: " << c.root << " " << c.path;
        }
    }
}

// A URI with a scheme and an absolute path, as other MPD clients may queue them, come back
// untouched; only a relative URI gets the root put before it.
TEST(PathMap, UrisFromOtherClientsKeepTheirForm) {
    const PathMap map("/srv/music");
    EXPECT_EQ(map.toPath("http://radio.example/stream"), "http://radio.example/stream");
    EXPECT_EQ(map.toPath("/abs/song.mp3"), "/abs/song.mp3");
    EXPECT_EQ(map.toPath("x/y.ogg"), "/srv/music/x/y.ogg");
}

TEST(FifoFeed, SixteenBitSamplesBecomeTheCaptureFormat) {
    // Little-endian: 0x0000 silence, 0x7FFF loudest, 0x8000 quietest, 0x1234 rounds to its high
    // byte.
    const std::uint8_t in[] = {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0x34, 0x12};
    // Each 16-bit sample becomes one byte, its high byte with the sign bit flipped: 0x0000 gives
    // 0x00 ^ 0x80 = 128, 0x7FFF gives 0x7F ^ 0x80 = 255, 0x8000 gives 0, and 0x1234 gives 0x12 ^
    // 0x80 = 0x92.
    std::uint8_t out[4] = {};
    ToCaptureFormat(in, out);
    EXPECT_EQ(out[0], 128);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 0x92);
}

TEST(BridgeSettings, ReadFromTheIniWithEmptyValuesLeftToTheEnvironment) {
    kj::test::TempTree tree;
    // The section is written "[mpd]" here and "[MPD]" below, and "host = box.local" has blanks
    // around its '=', so both spellings and trimmed values must be read.
    tree.file("mpd.ini", "[mpd]\nhost = box.local\nport=6601\npassword=s3cret\nmusic=/srv/music\n"
                         "fifo=/tmp/mpd.fifo\n");
    const BridgeSettings s = ReadBridgeSettings(tree.path("mpd.ini"));
    EXPECT_EQ(s.host, "box.local");
    EXPECT_EQ(s.port, 6601U);
    EXPECT_EQ(s.password, "s3cret");
    EXPECT_EQ(s.music, "/srv/music");
    EXPECT_EQ(s.fifo, "/tmp/mpd.fifo");

    tree.file("bad.ini", "[MPD]\nport=66000\n");
    const BridgeSettings bad = ReadBridgeSettings(tree.path("bad.ini"));
    // 66000 is beyond the 16-bit port range, so the port stays 0; with no host key the host stays
    // empty too.
    EXPECT_EQ(bad.port, 0U) << "out of range: MPD_PORT or the default";
    EXPECT_TRUE(bad.host.empty());
}

} // namespace
