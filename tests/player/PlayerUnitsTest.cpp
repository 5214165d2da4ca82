/*
 * Unit tests of the player's parts, run in process with no sound output: a Player built over a
 * Playback with no output takes add-file messages, and the free functions are checked against
 * worked cases. Each test makes its own objects, so no state passes between tests. Single
 * WM_COPYDATA records and NUL-separated batches must leave the same playlist. The other tests
 * cover song names and window titles, playlist movement, M3U writing and reading, adding the
 * extlist key to an ini file, and turning milliseconds into the length message's seconds.
 */
#include "player/Extlist.h"
#include "player/M3u.h"
#include "player/Player.h"
#include "player/Playlist.h"
#include "player/StreamInfo.h"
#include "player/Title.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

using namespace kj::player;

// WM_COPYDATA records that add a file: the path ends at its NUL, and a record with no path (also
// one of no bytes at all, which arrives with no data pointer) or with a line break adds nothing.
TEST(PlayerMessages, AddFileTakesThePathUpToItsNul) {
    Playback playback({}); // no output opened: nothing is played here
    Player player(playback, std::filesystem::temp_directory_path());
    struct Case {
        std::string bytes;
        long dwData;
        kj::win::LRESULT result;
    };
    // The first record is built with an explicit length of 17 so the bytes after its NUL stay in
    // the string. Only the first two cases add, which is why the playlist ends with two entries;
    // the last one fails only because its dwData is not kAddFile.
    const Case cases[] = {{std::string("/music/a.mp3\0junk", 17), msg::kAddFile, 1},
                          {"/music/b.mp3", msg::kAddFile, 1},
                          {"", msg::kAddFile, 0},
                          {std::string("\0", 1), msg::kAddFile, 0},
                          {"/music/c\n.mp3", msg::kAddFile, 0},
                          {"/music/d.mp3", msg::kAddFile + 1, 0}};
    for (const Case& c : cases) {
        // The message carries raw bytes, so each case's string, embedded NULs included, is copied
        // byte for byte.
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        kj::win::WindowMessage m;
        m.message = kj::win::WM_COPYDATA;
        m.lParam = c.dwData;
        m.data = bytes;
        EXPECT_EQ(player.handle(m), c.result) << c.bytes;
    }
    ASSERT_EQ(player.playlist().size(), 2u);
    EXPECT_EQ(player.playlist().at(0).path, "/music/a.mp3");
    EXPECT_EQ(player.playlist().at(1).path, "/music/b.mp3");
}

// A batch of paths adds each one as its own WM_COPYDATA would; a batch of the wrong shape is
// refused by WellFormed (its connection is closed) and adds nothing.
TEST(PlayerMessages, AddFilesTakesEachPathOfABatchAsOneAddFileWould) {
    Playback playback({});
    Player player(playback, std::filesystem::temp_directory_path());
    kj::win::WindowMessage query;
    query.message = kj::win::WM_USER;
    query.lParam = msg::kTakesAddFiles;
    // Asking whether batches are taken answers with the batch message's own id.
    EXPECT_EQ(player.handle(query), static_cast<kj::win::LRESULT>(msg::kAddFiles));

    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        bool wellFormed;
        kj::win::LRESULT added;
    };
    // The first batch holds five NUL-ended paths, but only a.mp3 and b.mp3 are added: the line
    // break, the leading '#' and the leading blank are each refused. The other batches have an
    // empty record between NULs, no final NUL, or no bytes at all.
    const Case cases[] = {
        {"/music/a.mp3\0/music/c\n.mp3\0#x.mp3\0 /music/d.mp3\0/music/b.mp3\0"s, true, 2},
        {"/music/e.mp3\0\0/music/f.mp3\0"s, false, 0},
        {"/music/g.mp3"s, false, 0},
        {""s, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        const std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        kj::win::WindowMessage m;
        m.message = kj::win::WM_COPYDATA;
        m.lParam = static_cast<kj::win::LPARAM>(msg::kAddFiles);
        m.data = bytes;
        // WellFormed is static and is checked apart from handle, on the same message.
        EXPECT_EQ(Player::WellFormed(m), c.wellFormed);
        EXPECT_EQ(player.handle(m), c.added);
    }
    ASSERT_EQ(player.playlist().size(), 2u);
    EXPECT_EQ(player.playlist().at(0).path, "/music/a.mp3");
    EXPECT_EQ(player.playlist().at(1).path, "/music/b.mp3");
    // Other messages are not the check's business.
    kj::win::WindowMessage single;
    single.message = kj::win::WM_COPYDATA;
    single.lParam = msg::kAddFile;
    // A single-file message with no data still passes, because the check judges only the shape of
    // batches.
    EXPECT_TRUE(Player::WellFormed(single));
}

TEST(Title, NamesASongByItsTagsOrItsFileName) {
    struct Case {
        const char *artist, *title, *path, *display;
    };
    // Blanks and line breaks around tags are trimmed, and an inner CR LF becomes two spaces. A
    // missing artist leaves the title alone, and a missing title falls back to the file name
    // without its extension. A name that starts with a dot, or that has no dot at all, is kept
    // whole.
    const Case cases[] = {
        {"Ann", "Tone", "/m/a.mp3", "Ann - Tone"},
        {" Ann ", "Tone\n", "/m/a.mp3", "Ann - Tone"},
        {"", "Tone", "/m/a.mp3", "Tone"},
        {"Ann", "", "/m/a.mp3", "Ann - a"},
        {"", "", "/m/My Song.flac", "My Song"},
        {"", "", "/m/.hidden", ".hidden"},
        {"", "", "noext", "noext"},
        {"A\r\nB", "T", "/x", "A  B - T"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayName(c.artist, c.title, c.path), c.display) << c.path;
    // The zero-based playlist index is shown one-based: 41 gives "42.".
    EXPECT_EQ(WindowTitle(0, "Ann - Tone"), "1. Ann - Tone");
    EXPECT_EQ(WindowTitle(41, "x"), "42. x");
}

TEST(Playlist, MovesLikeThePlayerButtons) {
    Playlist list;
    // On an empty list every move gives nothing and no index can be made current.
    EXPECT_FALSE(list.next());
    EXPECT_FALSE(list.previous());
    EXPECT_FALSE(list.last());
    EXPECT_FALSE(list.setCurrent(0));
    for (const char* p : {"a", "b", "c"})
        list.append(Entry{p, -1, {}});
    EXPECT_EQ(list.current(), 0u);
    EXPECT_EQ(list.previous(), 0u); // the first stays the first
    EXPECT_EQ(list.next(), 1u);
    EXPECT_TRUE(list.setCurrent(2));
    EXPECT_EQ(list.next(), 0u); // after the last, the first
    EXPECT_EQ(list.previous(), 1u);
    // An index past the end is refused and leaves the current entry at 2.
    EXPECT_FALSE(list.setCurrent(3));
    EXPECT_EQ(list.current(), 2u);
    // following gives the entry after the given one and wraps to the first only when its second
    // argument is true.
    EXPECT_EQ(list.following(1, false), 2u);
    EXPECT_FALSE(list.following(2, false)); // the end of the list
    EXPECT_EQ(list.following(2, true), 0u);
    EXPECT_EQ(list.last(), 2u);
    list.clear();
    EXPECT_EQ(list.current(), 0u);
    EXPECT_TRUE(list.empty());
}

TEST(M3u, WritesHeaderInfoAndPathPerEntry) {
    // The second entry has no display text, so its EXTINF line shows the file name without its
    // extension, "b c", and keeps -1 seconds.
    const std::vector<Entry> entries = {{"/m/a.mp3", 185, "Ann - Tone"}, {"/m/b c.wav", -1, ""}};
    EXPECT_EQ(FormatM3u(entries), "#EXTM3U\n"
                                  "#EXTINF:185,Ann - Tone\n/m/a.mp3\n"
                                  "#EXTINF:-1,b c\n/m/b c.wav\n");
    EXPECT_EQ(FormatM3u({}), "#EXTM3U\n");
}

TEST(M3u, ReadsWhatItWritesAndPlainLists) {
    const std::vector<Entry> entries = {{"/m/a.mp3", 185, "Ann - Tone"}, {"/m/b.wav", 3, "b"}};
    const auto back = ParseM3u(FormatM3u(entries), "/base");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].path, "/m/a.mp3");
    EXPECT_EQ(back[0].seconds, 185);
    EXPECT_EQ(back[0].display, "Ann - Tone");
    EXPECT_EQ(back[1].path, "/m/b.wav");

    // CR LF endings and blank lines are skipped and surrounding blanks are trimmed. The relative
    // path is joined to the base folder, and the plain comment line is dropped. The EXTINF line's
    // bad seconds become -1, but its display "Q" still goes to the next path, /z.
    const auto plain =
        ParseM3u("/m/x.mp3\r\n\r\n  rel/y.ogg  \n# a comment\n#EXTINF:zz,Q\n/z\n", "/base");
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(plain[0].path, "/m/x.mp3");
    EXPECT_EQ(plain[0].seconds, -1);
    EXPECT_EQ(plain[1].path, "/base/rel/y.ogg");
    EXPECT_EQ(plain[2].seconds, -1);
    EXPECT_EQ(plain[2].display, "Q");
}

// The key is added where the jukebox's settings reader looks for it, and only when it finds none.
TEST(Extlist, IsAddedOnlyWhereThereIsNone) {
    struct Case {
        const char* what;
        std::string ini;
        std::string expected; // the file afterwards
    };
    const std::string bom = "\xEF\xBB\xBF";
    // The key goes at the end of the first Winamp section, before any blank line, and uses the
    // file's own line endings. The section name and the key are matched without regard to case or
    // surrounding blanks.
    const Case cases[] = {
        {"empty file", "", "[Winamp]\nextlist=MP3:WAV\n"},
        {"section without key", "[Winamp]\nvolume=3\n\n[Other]\nx=1\n",
         "[Winamp]\nvolume=3\nextlist=MP3:WAV\n\n[Other]\nx=1\n"},
        {"other section only, CRLF, no final newline", "[Other]\r\nx=1",
         "[Other]\r\nx=1\r\n[Winamp]\r\nextlist=MP3:WAV\r\n"},
        {"section at the end without newline", "[winamp]\r\na=1",
         "[winamp]\r\na=1\r\nextlist=MP3:WAV\r\n"},
        {"user's value", "[Winamp]\nextlist=MP3\n", "[Winamp]\nextlist=MP3\n"},
        {"user's value, other case and blanks", "[ WINAMP ]\n  ExtList = \n",
         "[ WINAMP ]\n  ExtList = \n"},
        {"key in another section does not count", "[Other]\nextlist=X\n",
         "[Other]\nextlist=X\n[Winamp]\nextlist=MP3:WAV\n"},
        {"byte-order mark before the section", bom + "[Winamp]\r\nvolume=1\r\n",
         bom + "[Winamp]\r\nvolume=1\r\nextlist=MP3:WAV\r\n"},
        {"only the first of two sections is read", "[Winamp]\na=1\n[Winamp]\nextlist=MP3\n",
         "[Winamp]\na=1\nextlist=MP3:WAV\n[Winamp]\nextlist=MP3\n"},
    };
    // The folder is named after the process id, so runs that overlap use separate files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("kj-extlist-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (const Case& c : cases) {
        const auto file = dir / "winamp.ini";
        std::filesystem::remove(file);
        // The "empty file" case writes nothing, so EnsureExtlist has to create the file.
        if (!c.ini.empty())
            std::ofstream(file, std::ios::binary) << c.ini;
        ASSERT_TRUE(EnsureExtlist(file, "MP3:WAV")) << c.what;
        std::ifstream in(file, std::ios::binary);
        // The file is read back in binary so that CR LF endings are compared exactly.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.expected) << c.what;
    }
    std::filesystem::remove_all(dir);
    EXPECT_EQ(JoinExtensions({"MP3", "MP2", "WAV"}), "MP3:MP2:WAV");
}

// The length message: whole seconds completed, never past the song's real end, so the window's
// end-of-song moment (0.2 s before the length) always comes while the song still plays.
TEST(PlayerMessages, LengthIsTheWholeSecondsCompleted) {
    // Positive lengths under a second give 1, and longer ones are floored: 2999 ms gives 2 and
    // 180600 gives 180. Zero and negative lengths give 0.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 0}, {-5, 0}, {300, 1}, {999, 1}, {1000, 1}, {1600, 1}, {2999, 2}, {180600, 180}};
    for (const auto& [ms, seconds] : cases)
        EXPECT_EQ(LengthSeconds(ms), seconds) << ms;
}
