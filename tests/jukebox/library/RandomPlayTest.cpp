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
    int cardZero = 0;
    RandomPool pool;

    void Play(Position playlistCount) {
        GetRandomSong(pool, playlistCount,
                      [this] {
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

TEST(GetRandomSong, LastNumberOnlyWhenItIsTheOnlyOneLeft) {
    Harness h;
    h.draws = {0.999999, 0.999999, 0.999999, 0.5, 0.0};
    for (int i = 0; i < 5; ++i)
        h.Play(3);
    // 0..3 -> 2; 0,1,3 -> 1; 0,3 -> 0 (with two, always the first); 3 -> 3; refill -> 0.
    EXPECT_EQ(
        h.recorder.sent,
        (Names{"USER 121 w=2", "COMMAND 40044", "USER 121 w=1", "COMMAND 40044", "USER 121 w=0",
               "COMMAND 40044", "USER 121 w=3", "COMMAND 40044", "USER 121 w=0", "COMMAND 40044"}));
    EXPECT_EQ(h.pool, (Names{"1", "2", "3"}));
    // v - 1 kept inside the playlist of 3: 0 -> 0, 3 -> 2.
    EXPECT_EQ(h.pageStarts, (std::vector<Position>{1, 0, 0, 2, 0}));
}

TEST(GetRandomSong, NumbersBeyondThePlaylistAreSentUnchanged) {
    Harness h;
    h.pool = {"57"};
    h.draws = {0.3};
    h.Play(10);
    EXPECT_EQ(h.recorder.sent, (Names{"USER 121 w=57", "COMMAND 40044"}));
    EXPECT_EQ(h.pageStarts, std::vector<Position>{9});
    EXPECT_TRUE(h.pool.empty());
}

TEST(GetRandomSong, EmptyPlaylistSendsButLeavesThePageAlone) {
    Harness h;
    h.draws = {0.7, 0.7};
    h.Play(0);
    h.Play(0);
    EXPECT_EQ(h.recorder.sent,
              (Names{"USER 121 w=0", "COMMAND 40044", "USER 121 w=0", "COMMAND 40044"}));
    EXPECT_TRUE(h.pageStarts.empty());
    EXPECT_EQ(h.cardZero, 2);
}

TEST(GetRandomSong, LargePlaylistPositionsDoNotWrap) {
    Harness h;
    h.pool = {"40000", "1"};
    h.draws = {0.0};
    h.Play(40000);
    EXPECT_EQ(h.recorder.sent.front(), "USER 121 w=40000");
    EXPECT_EQ(h.pageStarts, std::vector<Position>{39999});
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
    EXPECT_LT(low, 0.01);
    EXPECT_GT(high, 0.99);
}
