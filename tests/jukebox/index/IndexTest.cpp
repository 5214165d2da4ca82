// The library's tag index over real "library.db" files: songs made by encoders and tagged by
// mutagen, synced into the index, then searched and browsed as the front ends do.
#include "jukebox/index/LibraryCatalog.h"
#include "jukebox/index/LibraryIndex.h"
#include "jukebox/index/Schema.h"
#include "jukebox/index/Sync.h"
#include "tests/support/ModernSongs.h"
#include "tests/support/TagFiles.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace kj;
using namespace kj::index;
using namespace kj::test;

namespace {

struct Made {
    const char* file;
    const char* tags; // tag-song.py's options; empty for an untagged song
};

// Accents, CJK, "The ...", a compilation with an album artist, matches in each column, and an
// untagged file. File types vary so that every tag family is read.
const Made kSongs[] = {
    {"revolution.mp3", "--title Revolution --artist 'The Beatles' --album 'The White Album' "
                       "--track 7/30 --disc 2/2 --year 1968 --genre Rock"},
    {"revolution-fr.flac", "--title 'Révolution permanente' --artist 'Émile Zola Band' "
                           "--album 'Été' --track 3 --year 2001"},
    {"tokyo.flac", "--title '東京事変' --artist '椎名林檎' --album '勝訴ストリップ' --track 1"},
    {"hits-alpha.ogg", "--title 'First Light' --artist Alpha --album 'Hits 2000' "
                       "--albumartist 'Various Artists' --track 2 --year 2000"},
    {"hits-beta.m4a", "--title 'Second Wind' --artist Beta --album 'Hits 2000' "
                      "--albumartist 'Various Artists' --track 1 --year 2000 --genre Pop"},
    {"tribute.mp3", "--title 'Beatles Tribute' --artist Zed --album Homage --id3v23"},
    {"covers.ogg", "--title Yesterday --artist Aaron --album 'Beatles Covers'"},
    {"Nobody - Untagged.flac", ""},
};

std::string Path(const TempTree& dir, const char* file) {
    return dir.path(std::string("songs/") + file);
}

class IndexTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!haveEncoders())
            return;
        songs_ = new TempTree;
        songs_->folder("songs");
        for (const Made& m : kSongs)
            if (makeSong(Path(*songs_, m.file), "", m.tags).empty())
                return;
        made_ = true;
    }
    static void TearDownTestSuite() {
        delete songs_;
        songs_ = nullptr;
    }
    void SetUp() override {
        if (!made_)
            GTEST_FAIL()
                << "ffmpeg and python3-mutagen are needed (scripts/setup.sh installs them)";
    }

    std::vector<std::string> Playlist() const {
        std::vector<std::string> paths;
        for (const Made& m : kSongs)
            paths.push_back(Path(*songs_, m.file));
        return paths;
    }
    std::filesystem::path DbPath() const { return dir_.root() / kLibraryFile; }
    SyncCounts SyncWith(const std::vector<std::string>& playlist, bool preferFullTags = false) {
        auto db = OpenIndex(DbPath());
        SyncOptions options;
        options.preferFullTags = preferFullTags;
        options.batch = 3;
        return Sync(*db, playlist, options);
    }
    static std::vector<std::string> Titles(const std::vector<Song>& songs) {
        std::vector<std::string> titles;
        for (const Song& s : songs)
            titles.push_back(s.title);
        return titles;
    }

    static inline TempTree* songs_ = nullptr;
    static inline bool made_ = false;
    TempTree dir_;
};

TEST_F(IndexTest, KeepsEverySongsTagsAsTheCardsReadThem) {
    const SyncCounts counts = SyncWith(Playlist());
    EXPECT_EQ(counts.added, std::size(kSongs));
    EXPECT_TRUE(counts.finished);
    const LibraryCatalog catalog(DbPath());

    const auto found = catalog.Search("revolution", 10);
    ASSERT_FALSE(found.empty());
    const Song& s = found.front();
    EXPECT_EQ(s.path, Path(*songs_, "revolution.mp3"));
    EXPECT_EQ(s.title, "Revolution");
    EXPECT_EQ(s.artist, "The Beatles");
    EXPECT_EQ(s.album, "The White Album");
    EXPECT_EQ(s.albumArtist, "");
    EXPECT_EQ(s.track, 7);
    EXPECT_EQ(s.disc, 2);
    EXPECT_EQ(s.year, 1968);
    EXPECT_EQ(s.genre, "Rock");
    EXPECT_NEAR(s.seconds, 0.5, 0.1);

    const auto again = catalog.Find(s.id);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->path, s.path);
    EXPECT_FALSE(catalog.Find(s.id + 1000));

    // MP4's album artist, track and genre; Vorbis comments' album artist.
    const auto hits = catalog.Songs("Various Artists", "Hits 2000");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].artist, "Beta");
    EXPECT_EQ(hits[0].albumArtist, "Various Artists");
    EXPECT_EQ(hits[0].genre, "Pop");
    EXPECT_EQ(hits[0].year, 2000);
    EXPECT_EQ(hits[1].artist, "Alpha");
    EXPECT_EQ(hits[1].track, 2);
}

TEST_F(IndexTest, IdThreeVersionOneWinsAsOnTheCardsUnlessFullTagsArePreferred) {
    // Mutagen writes no ID3v1: the short tag is added after it, as an older tagger leaves it.
    const std::string song = dir_.path("both.mp3");
    std::filesystem::copy_file(Path(*songs_, "revolution.mp3"), song);
    writeFile(song, readFile(song) + tagBlock("Revolutio", "Beatles", "", "1970", "", 17));
    SyncWith({song});
    auto s = LibraryCatalog(DbPath()).Search("revolutio", 10);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].title, "Revolutio");
    EXPECT_EQ(s[0].artist, "Beatles");
    EXPECT_EQ(s[0].album, "The White Album"); // ID3v1 names none: the full tags' album
    EXPECT_EQ(s[0].year, 1968);               // the full tags' year first

    std::filesystem::remove(DbPath());
    SyncWith({song}, true);
    s = LibraryCatalog(DbPath()).Search("revolutio", 10);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].title, "Revolution");
    EXPECT_EQ(s[0].artist, "The Beatles");
}

TEST_F(IndexTest, SearchMatchesWordStartsAndOrdersTitleThenArtistThenAlbum) {
    SyncWith(Playlist());
    const LibraryCatalog catalog(DbPath());
    const struct {
        const char* typed;
        std::vector<std::string> titles;
    } cases[] = {
        {"bea rev", {"Revolution"}},
        // Case and accents folded both ways; within a group by the artist's sort name
        // ("beatles" before "emile zola band").
        {"REVOL", {"Revolution", "Révolution permanente"}},
        {"révo", {"Revolution", "Révolution permanente"}},
        {"emile", {"Révolution permanente"}},
        {"ete", {"Révolution permanente"}},
        {"東京", {"東京事変"}},
        {"椎名", {"東京事変"}},
        // The title's match first, then the artist's, then the album's.
        {"beatles", {"Beatles Tribute", "Revolution", "Yesterday"}},
        // A compilation by its album artist's sort name, then by track.
        {"hits", {"Second Wind", "First Light"}},
        {"wind light", {}},
        {"olution", {}}, // a word's middle is no match
        {"zzz", {}},
        {"", {}},
        {"   ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Titles(catalog.Search(c.typed, 10)), c.titles) << c.typed;
    EXPECT_EQ(Titles(catalog.Search("beatles", 2)),
              (std::vector<std::string>{"Beatles Tribute", "Revolution"}));
    EXPECT_TRUE(catalog.Search("beatles", 0).empty());

    // The closest matches first: within a group by the length of the matching text (the album
    // "Homage" before "Hits 2000"), the groups kept (a title's match before a shorter artist's).
    LibraryCatalog closest(DbPath());
    closest.SetClosestFirst(true);
    const std::vector<std::string> h{"Second Wind", "First Light", "Beatles Tribute"},
        hClosest{"Beatles Tribute", "Second Wind", "First Light"},
        bea{"Beatles Tribute", "Revolution", "Yesterday"};
    EXPECT_EQ(Titles(catalog.Search("h", 10)), h);
    EXPECT_EQ(Titles(closest.Search("h", 10)), hClosest);
    EXPECT_EQ(Titles(closest.Search("bea", 10)), bea);
}

// The letters that can follow what is typed: the last word's continuations in songs that hold
// the words before it too.
TEST_F(IndexTest, NextLettersAreThoseThatStillFindASong) {
    SyncWith(Playlist());
    const LibraryCatalog catalog(DbPath());
    const std::string all(kLettersAndDigits);
    const struct {
        const char* typed;
        std::string letters;
    } cases[] = {
        {"re", "v"},           {"b", "ae"}, // band, beatles, beta
        {"BEA", "t"},                       // as typed in either case
        {"bea r", "e"},        // revolution, by the Beatles; "Révolution" is not theirs
        {"bea t", "hr"},       // the, tribute
        {"bea ", "abchrtwyz"}, // the first letters of every word of the three songs
        {"hits ", "2abfhlsw"}, // digits first
        {"et", "e"},           // "Été", accents folded
        {"zzz", ""},           {"revolution", ""}, // a whole word: nothing follows
        {"ré", all},                               // a letter the grid has not: it cannot tell
    };
    for (const auto& c : cases)
        EXPECT_EQ(catalog.NextLetters(c.typed), c.letters) << c.typed;
}

TEST_F(IndexTest, TypedTextIsNeverQuerySyntax) {
    SyncWith(Playlist());
    const LibraryCatalog catalog(DbPath());
    const std::vector<std::string> revolution{"Revolution", "Révolution permanente"};
    // Marks around a word leave the word.
    for (const char* typed : {"rev\"", "\"rev", "rev*", "*rev", "^rev", "(rev)", "rev -", "+rev",
                              "rev \" * ( )", "{rev}", "rev:"})
        EXPECT_EQ(Titles(catalog.Search(typed, 10)), revolution) << typed;
    // Operators and column names are words to match, which no song has.
    for (const char* typed : {"rev OR zzz", "NEAR(rev bea)", "rev NOT", "title:rev", "{title}: rev",
                              "rev AND", "'; DROP TABLE songs; --", "\"", "*", "\"\"*", "NEAR"})
        EXPECT_TRUE(catalog.Search(typed, 10).empty()) << typed;
    EXPECT_EQ(catalog.Search("rev", 10).size(), 2u); // nothing was dropped
    // Thousands of words, as a remote could send them: the first few are looked for.
    std::string many;
    for (int i = 0; i < 5000; ++i)
        many += "rev ";
    EXPECT_EQ(Titles(catalog.Search(many + "zzz", 10)), revolution);
}

TEST_F(IndexTest, BrowsesArtistsAlbumsAndSongsWithACompilationOnce) {
    SyncWith(Playlist());
    const LibraryCatalog catalog(DbPath());
    std::vector<std::pair<std::string, int>> artists;
    for (const Artist& a : catalog.Artists())
        artists.emplace_back(a.name, a.songs);
    // By sort name: "aaron", "beatles", "emile ...", "nobody" (the untagged song's file name),
    // "various ...", "zed", then the CJK name;
    // Alpha and Beta sing on the compilation only.
    EXPECT_EQ(artists, (std::vector<std::pair<std::string, int>>{{"Aaron", 1},
                                                                 {"The Beatles", 1},
                                                                 {"Émile Zola Band", 1},
                                                                 {"Nobody", 1},
                                                                 {"Various Artists", 2},
                                                                 {"Zed", 1},
                                                                 {"椎名林檎", 1}}));
    EXPECT_EQ(catalog.Artists()[1].sortName, "beatles");
    EXPECT_EQ(catalog.Artists()[2].sortName, "emile zola band");

    const auto albums = catalog.Albums("Various Artists");
    ASSERT_EQ(albums.size(), 1u);
    EXPECT_EQ(albums[0].name, "Hits 2000");
    EXPECT_EQ(albums[0].songs, 2);
    EXPECT_EQ(albums[0].year, 2000);
    EXPECT_EQ(Titles(catalog.Songs("Various Artists", "Hits 2000")),
              (std::vector<std::string>{"Second Wind", "First Light"}));
    EXPECT_TRUE(catalog.Albums("Alpha").empty());
    EXPECT_TRUE(catalog.Songs("The Beatles", "Hits 2000").empty());
}

TEST_F(IndexTest, AnUntaggedSongIsNamedByItsFileAsOnItsCard) {
    SyncWith(Playlist());
    const auto found = LibraryCatalog(DbPath()).Search("untag", 10);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].title, "Untagged");
    EXPECT_EQ(found[0].artist, "Nobody");
    EXPECT_EQ(found[0].album, "");
    EXPECT_EQ(found[0].track, 0);
    EXPECT_GT(found[0].seconds, 0.4);
}

std::int64_t Count(const std::filesystem::path& db,
                   const char* sql = "SELECT count(*) FROM songs") {
    sqlite3* h = nullptr;
    std::int64_t n = -1;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(h, sql, -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            n = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(h);
    return n;
}

std::string Check(const std::filesystem::path& db) {
    sqlite3* h = nullptr;
    std::string result;
    sqlite3_open(db.c_str(), &h);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    sqlite3_finalize(s);
    // The full-text index agrees with the rows it indexes.
    if (sqlite3_exec(h, "INSERT INTO songs_text(songs_text, rank) VALUES('integrity-check', 1)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        result += std::string(" / text index: ") + sqlite3_errmsg(h);
    sqlite3_close(h);
    return result;
}

TEST_F(IndexTest, ResyncReadsChangedFilesAndDropsVanishedOnes) {
    const std::string a = dir_.path("a.mp3"), b = dir_.path("b.ogg"), c = dir_.path("c.flac"),
                      d = dir_.path("d.flac");
    std::filesystem::copy_file(Path(*songs_, "revolution.mp3"), a);
    std::filesystem::copy_file(Path(*songs_, "covers.ogg"), b);
    std::filesystem::copy_file(Path(*songs_, "tokyo.flac"), c);
    std::filesystem::copy_file(Path(*songs_, "Nobody - Untagged.flac"), d);
    EXPECT_EQ(SyncWith({a, c}).added, 2u);
    const LibraryCatalog open(DbPath());
    EXPECT_TRUE(open.Search("yesterday", 10).empty());
    EXPECT_EQ(SyncWith({a, b, c}).added, 1u);
    // A catalog kept open answers from what the sync has written since.
    EXPECT_EQ(Titles(open.Search("yesterday", 10)), std::vector<std::string>{"Yesterday"});
    const SongId id = LibraryCatalog(DbPath()).Search("revolution", 1).at(0).id;

    // Retagged (its time set on, so that a change within the same second counts too), gone, new.
    ASSERT_EQ(run("/usr/bin/python3 '" + std::string(std::getenv("KJ_SOURCE_DIR")) +
                  "/scripts/tag-song.py' '" + a + "' --title 'Revolution 9'"),
              0);
    const utimbuf later{std::time(nullptr) + 5, std::time(nullptr) + 5};
    ::utime(a.c_str(), &later);
    std::filesystem::remove(c);
    SyncCounts counts = SyncWith({a, b, c, d, a});
    EXPECT_EQ(counts.changed, 1u);
    EXPECT_EQ(counts.added, 1u);
    EXPECT_EQ(counts.removed, 1u);
    EXPECT_EQ(counts.unchanged, 1u);
    {
        const LibraryCatalog catalog(DbPath());
        const auto found = catalog.Search("revolution 9", 10);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].id, id); // the same row, read again
        EXPECT_TRUE(catalog.Search("東京", 10).empty());
    }

    // Out of the playlist: out of the index.
    counts = SyncWith({a, d});
    EXPECT_EQ(counts.removed, 1u);
    EXPECT_EQ(counts.unchanged, 2u);
    EXPECT_EQ(Count(DbPath()), 2);
    EXPECT_TRUE(LibraryCatalog(DbPath()).Search("yesterday", 10).empty());
    EXPECT_EQ(Check(DbPath()), "ok");
}

TEST_F(IndexTest, AKillMidSyncLeavesAConsistentIndexThatTheNextSyncCompletes) {
    // Many names for one song (hard links): each is a file of its own to the sync.
    constexpr int kFiles = 3000;
    dir_.folder("many");
    std::vector<std::string> playlist;
    for (int i = 0; i < kFiles; ++i) {
        playlist.push_back(dir_.path("many/" + std::to_string(i) + ".mp3"));
        ASSERT_EQ(::link(Path(*songs_, "revolution.mp3").c_str(), playlist.back().c_str()), 0);
    }
    OpenIndex(DbPath()); // made before the child writes, so that polling finds the table
    const pid_t child = ::fork();
    if (child == 0) {
        auto db = OpenIndex(DbPath());
        SyncOptions options;
        options.batch = 50;
        Sync(*db, playlist, options);
        ::_exit(0);
    }
    std::int64_t before = 0;
    for (int i = 0; i < 4000 && before < 200; ++i) {
        ::usleep(2000);
        before = std::max<std::int64_t>(0, Count(DbPath()));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the sync ended before the kill";
    before = Count(DbPath());
    ASSERT_GT(before, 0);
    ASSERT_LT(before, kFiles);
    EXPECT_EQ(before % 50, 0) << "only whole batches are kept";
    EXPECT_EQ(Check(DbPath()), "ok");

    const SyncCounts counts = SyncWith(playlist);
    EXPECT_TRUE(counts.finished);
    EXPECT_EQ(counts.unchanged, std::size_t(before));
    EXPECT_EQ(counts.added, std::size_t(kFiles - before));
    EXPECT_EQ(Count(DbPath()), kFiles);
    EXPECT_EQ(LibraryCatalog(DbPath()).Search("bea rev", kFiles + 1).size(), std::size_t(kFiles));
    EXPECT_EQ(Check(DbPath()), "ok");
}

TEST_F(IndexTest, AFileThatIsNoIndexIsReportedAsDamaged) {
    writeFile(DbPath().string(), std::string(4096, 'x'));
    try {
        OpenIndex(DbPath());
        FAIL() << "opened";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.damaged()) << e.what();
    }
}

// The worker's index, waited for until it is in line with `playlist`.
void WaitFor(const LibraryIndex& index) {
    for (int i = 0; i < 2000 && !index.progress().finished; ++i)
        ::usleep(5000);
    ASSERT_TRUE(index.progress().finished);
}

TEST_F(IndexTest, ADamagedIndexIsMovedAsideSaidOnceAndBuiltAgain) {
    const auto playlist = Playlist();
    const struct {
        const char* name;
        std::function<void(const std::filesystem::path&)> damage;
    } cases[] = {
        {"not a database", [](const auto& db) { writeFile(db, std::string(8192, 'x')); }},
        {"its pages overwritten",
         [&](const auto& db) {
             SyncWith(playlist);
             std::string bytes = readFile(db);
             ASSERT_GT(bytes.size(), 8192u);
             std::fill(bytes.begin() + 4096, bytes.end(), '\xA5'); // the schema page stays
             writeFile(db, bytes);
         }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(DbPath());
        std::filesystem::remove(DbPath().string() + ".bad");
        c.damage(DbPath());
        const std::string damaged = readFile(DbPath());
        testing::internal::CaptureStderr();
        {
            const LibraryIndex index(DbPath(), playlist, false);
            WaitFor(index);
            EXPECT_EQ(Titles(index.Search("hits", 10)),
                      (std::vector<std::string>{"Second Wind", "First Light"}))
                << c.name;
            EXPECT_EQ(index.progress().done, playlist.size());
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.name << ": " << said;
        EXPECT_NE(said.find("library.db.bad"), std::string::npos) << said;
        EXPECT_EQ(readFile(DbPath().string() + ".bad"), damaged) << c.name;
        EXPECT_EQ(Check(DbPath()), "ok") << c.name;
    }
}

TEST_F(IndexTest, TheWorkersIndexAnswersEveryQueryAndASecondRunKeepsItsRows) {
    const auto playlist = Playlist();
    {
        const LibraryIndex index(DbPath(), playlist, false);
        EXPECT_EQ(index.progress().total, playlist.size());
        WaitFor(index);
        EXPECT_EQ(index.Artists().size(), 7u);
        ASSERT_EQ(index.Albums("Various Artists").size(), 1u);
        EXPECT_EQ(index.Songs("Various Artists", "Hits 2000").size(), 2u);
        const auto tokyo = index.Search("東京", 1);
        ASSERT_EQ(tokyo.size(), 1u);
        EXPECT_EQ(index.Find(tokyo[0].id)->path, Path(*songs_, "tokyo.flac"));
        EXPECT_EQ(index.NextLetters("bea t"), "hr");
    }
    // A second run finds every row in place.
    const LibraryIndex again(DbPath(), playlist, false);
    WaitFor(again);
    EXPECT_EQ(again.Search("revolution", 10).size(), 2u);
    EXPECT_EQ(Count(DbPath()), std::int64_t(playlist.size()));
}

TEST(IndexProgress, CountsAreGroupedByThousands) {
    EXPECT_EQ(ProgressText(12345, 90000), "Indexing 12,345 of 90,000");
    EXPECT_EQ(ProgressText(0, 999), "Indexing 0 of 999");
    EXPECT_EQ(ProgressText(1000, 1000000), "Indexing 1,000 of 1,000,000");
}

} // namespace
