// The venue's rules: which choices wait, which are refused, what they cost.
#include "jukebox/venue/Venue.h"

#include "jukebox/statusline/StatusLine.h"

#include <gtest/gtest.h>

using namespace kj::venue;
using kj::statusline::VenueCounts;

namespace {

Request Song(Position entry) {
    return {entry, "/music/" + std::to_string(entry) + ".mp3"};
}

std::vector<Position> Entries(const RequestQueue& queue) {
    std::vector<Position> entries;
    for (const Request& r : queue.Requests())
        entries.push_back(r.entry);
    return entries;
}

} // namespace

TEST(Venue, EverythingOffPlaysEveryChoiceAtOnceForFree) {
    Venue venue;
    for (const std::optional<Position> playing : {std::optional<Position>(), {3}})
        EXPECT_EQ(venue.Choose(Song(3), playing), Choice::PlayNow);
    EXPECT_TRUE(venue.Queue().Requests().empty());
    EXPECT_FALSE(venue.Coin());
    EXPECT_EQ(VenueCounts(venue), "");
}

TEST(Venue, QueueTakesChoicesWhileASongPlaysAndRefusesDoublesAndOverflow) {
    Venue venue({.queue = true, .maxQueue = 3});
    const Position playing = 9;
    struct Step {
        Position entry;
        Choice expected;
    };
    const Step steps[] = {
        {4, Choice::Queued},        {7, Choice::Queued}, {4, Choice::AlreadyQueued},
        {9, Choice::AlreadyQueued}, {1, Choice::Queued}, {2, Choice::QueueFull},
        {4, Choice::AlreadyQueued}, // a double is named as such, even in a full queue
    };
    for (const Step& s : steps)
        EXPECT_EQ(venue.Choose(Song(s.entry), playing), s.expected) << s.entry;
    EXPECT_EQ(Entries(venue.Queue()), (std::vector<Position>{4, 7, 1}));
    EXPECT_EQ(venue.Queue().PlaceOf(7), 2u);
    EXPECT_EQ(venue.Queue().PlaceOf(9), std::nullopt);
    EXPECT_EQ(VenueCounts(venue), "Queue: 3");

    // Nothing plays: the choice plays at once and the queue stays.
    EXPECT_EQ(venue.Choose(Song(2), std::nullopt), Choice::PlayNow);

    // Requests leave in the order they came; a place frees up.
    EXPECT_EQ(venue.NextRequest(), Song(4));
    EXPECT_EQ(venue.Queue().PlaceOf(7), 1u);
    EXPECT_EQ(venue.Choose(Song(2), playing), Choice::Queued);
    EXPECT_EQ(venue.NextRequest(), Song(7));
    EXPECT_EQ(venue.NextRequest(), Song(1));
    EXPECT_EQ(venue.NextRequest(), Song(2));
    EXPECT_EQ(venue.NextRequest(), std::nullopt);
    EXPECT_EQ(VenueCounts(venue), "Queue: 0");
}

TEST(Venue, CreditsPayForRequestsAndCoinsBuyThem) {
    Venue venue({.queue = true, .maxQueue = 2, .credits = true, .songsPerCoin = 2}, 0);
    EXPECT_EQ(venue.Choose(Song(1), 5), Choice::InsertCoin);
    EXPECT_TRUE(venue.Queue().Requests().empty());
    EXPECT_TRUE(venue.Coin());
    EXPECT_EQ(venue.Credits(), 2);
    EXPECT_EQ(VenueCounts(venue), "Queue: 0  Credits: 2");
    EXPECT_EQ(venue.Choose(Song(1), 5), Choice::Queued);
    // Refusals cost nothing.
    EXPECT_EQ(venue.Choose(Song(1), 5), Choice::AlreadyQueued);
    EXPECT_EQ(venue.Choose(Song(5), 5), Choice::AlreadyQueued);
    EXPECT_EQ(venue.Credits(), 1);
    // A song that plays at once costs a credit too.
    EXPECT_EQ(venue.Choose(Song(3), std::nullopt), Choice::PlayNow);
    EXPECT_EQ(venue.Credits(), 0);
    EXPECT_EQ(venue.Choose(Song(3), 5), Choice::InsertCoin);
    EXPECT_EQ(venue.Choose(Song(3), std::nullopt), Choice::InsertCoin);

    // Credits without a queue: every choice plays at once and costs one.
    Venue paid({.credits = true}, 1);
    EXPECT_EQ(VenueCounts(paid), "Credits: 1");
    EXPECT_EQ(paid.Choose(Song(3), 4), Choice::PlayNow);
    EXPECT_EQ(paid.Choose(Song(3), 4), Choice::InsertCoin);
}

TEST(Venue, CardNumbers) {
    EXPECT_EQ(NumberWithPlace("12", 2), "12 (2)");
    EXPECT_EQ(NumberWithPlace("12", std::nullopt), "12");
}
