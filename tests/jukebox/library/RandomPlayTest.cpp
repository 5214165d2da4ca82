/*
 * Tests random play from a pool of numbers kept as text. FillRandomPool adds 0 through n for n
 * songs. GetRandomSong takes the entry at index floor(u × (pool size − 1)), with u from the
 * source, removes that number and plays entry number − 1. The number 0 and numbers above the
 * playlist count name no song, so they leave the pool and the draw is made again. An empty pool is
 * refilled first.
 */
#include "jukebox/library/RandomPlay.h"

#include "tests/jukebox/library/Recorder.h"

#include <deque>
#include <gtest/gtest.h>

using namespace kj::library;
using Names = std::vector<std::string>;

namespace {

// GetRandomSong against recorded messages and a scripted random source.
struct Harness {
    kj::test::Recorder recorder;
    std::deque<double> draws;
    std::vector<Position> pageStarts;
    // Counts calls of the third callback; the tests expect one call per song played.
    int cardZero = 0;
    RandomPool pool;

    void Play(Position playlistCount) {
        GetRandomSong(pool, playlistCount,
                      [this] {
                          // The scripted draws are taken in order, one per draw, including the
                          // redraws after a dropped number.
                          const double u = draws.front();
                          draws.pop_front();
                          return u;
                      },
                      {recorder.messages(), [this](Position p) { pageStarts.push_back(p); },
                       [this] { ++cardZero; }});
    }
};

} // namespace

TEST(FillRandomPool, HoldsOneNumberMoreThanSongs) {
    RandomPool pool;
    FillRandomPool(pool, 3);
    EXPECT_EQ(pool, (Names{"0", "1", "2", "3"}));
    pool.clear();
    FillRandomPool(pool, 0);
    EXPECT_EQ(pool, Names{"0"});
    pool.clear();
    FillRandomPool(pool, 40000);
    EXPECT_EQ(pool.size(), 40001u);
    EXPECT_EQ(pool.back(), "40000");
}

TEST(GetRandomSong, EmptyPoolIsRefilledAndDrawnFromAtOnce) {
    Harness h;
    h.draws = {0.99};
    h.Play(3);
    // Pool 0..3; r = floor(0.99 * 3) = 2.
    EXPECT_EQ(h.recorder.sent, (Names{"USER 121 w=2", "COMMAND 40044"}));
    EXPECT_EQ(h.pool, (Names{"0", "1", "3"}));
    EXPECT_EQ(h.pageStarts, std::vector<Position>{1}); // entry v - 1 plays
    EXPECT_EQ(h.cardZero, 1);
}

TEST(GetRandomSong, EveryCyclePlaysEachSongOnceTheLastOneLast) {
    Harness h;
    // With u just below 1, the index is always the pool's next-to-last entry. The top number
    // therefore stays until it is alone.
    h.draws = {0.999999, 0.999999, 0.999999, 0.999999};
    for (int i = 0; i < 3; ++i)
        h.Play(3);
    // 0..3 -> 2; 0,1,3 -> 1; 0,3 -> 0, which names no song and is dropped; 3 -> the last song,
    // played through the end of the playlist as its card would be.
    EXPECT_EQ(h.recorder.sent, (Names{"USER 121 w=2", "COMMAND 40044", "USER 121 w=1",
                                      "COMMAND 40044", "COMMAND 40158", "COMMAND 100"}));
    EXPECT_TRUE(h.pool.empty());
    EXPECT_EQ(h.pageStarts, (std::vector<Position>{1, 0, 2}));
    EXPECT_EQ(h.cardZero, 3);
}

// A kept pool of a library that has shrunk (a music drive missing at the start): what names no
// song goes in one pass, and the rest keeps its order.
TEST(DropPastTheEnd, KeepsTheNumbersOfThePlaylistInOrder) {
    RandomPool pool;
    FillRandomPool(pool, 1000000);
    std::swap(pool[3], pool[999999]);
    // Only numbers above 10 go, so 0 through 10 stay, and the swapped-in 3 keeps its place at the
    // end.
    DropPastTheEnd(pool, 10);
    EXPECT_EQ(pool, (Names{"0", "1", "2", "4", "5", "6", "7", "8", "9", "10", "3"}));
    pool = {"3", "0", "11", "10"};
    DropPastTheEnd(pool, 0);
    EXPECT_EQ(pool, (Names{"3", "0", "11", "10"})) << "no playlist: the kept pool is not lost";
}

TEST(GetRandomSong, NumbersThatNameNoSongLeaveThePoolAndTheDrawIsMadeAgain) {
    struct Case {
        const char* name;
        RandomPool pool;
        Position count;
        Names sent;
        std::vector<Position> pageStarts;
        RandomPool left;
    };
    const Case cases[] = {
        {"0 and a number from a longer playlist",
         {"0", "57", "2", "4"},
         10,
         {"USER 121 w=2", "COMMAND 40044"},
         {1},
         {"4"}},
        {"all of them go at the first one drawn",
         {"0", "57", "2", "99", "4"},
         10,
         {"USER 121 w=2", "COMMAND 40044"},
         {1},
         {"4"}},
        {"only the top number left", {"3"}, 3, {"COMMAND 40158", "COMMAND 100"}, {2}, {}},
        {"only 0 left: refilled", {"0"}, 2, {"USER 121 w=1", "COMMAND 40044"}, {0}, {"2"}},
        {"an empty playlist plays nothing", {"0", "1"}, 0, {}, {}, {}},
        {"no wrap on large playlists",
         {"40000", "1"},
         40000,
         {"COMMAND 40158", "COMMAND 100"},
         {39999},
         {"1"}},
    };
    for (const Case& c : cases) {
        Harness h;
        h.pool = c.pool;
        // Every draw is 0, so index 0 is always taken. In the first case, 0 is drawn and dropped
        // and 57 leaves with it; then 2 is drawn and entry 1 plays, leaving 4. With only 0 left,
        // it is dropped, the pool is refilled to 0, 1, 2, 0 is dropped again, 1 plays entry 0, and
        // 2 remains.
        h.draws = {0.0, 0.0, 0.0, 0.0, 0.0};
        h.Play(c.count);
        EXPECT_EQ(h.recorder.sent, c.sent) << c.name;
        EXPECT_EQ(h.pageStarts, c.pageStarts) << c.name;
        // There is one call of the third callback per page start, so none when nothing plays.
        EXPECT_EQ(h.cardZero, int(c.pageStarts.size())) << c.name;
        EXPECT_EQ(h.pool, c.left) << c.name;
    }
}

TEST(MakeUniformSource, StaysInTheHalfOpenUnitRange) {
    const UniformSource u = MakeUniformSource();
    double low = 1, high = 0;
    for (int i = 0; i < 10000; ++i) {
        const double x = u();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
        low = std::min(low, x);
        high = std::max(high, x);
    }
    // These bounds rest on 10,000 draws from the real source, not on a fixed sequence.
    EXPECT_LT(low, 0.01);
    EXPECT_GT(high, 0.99);
}
