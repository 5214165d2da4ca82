// The venue's texts on the status line.
#include "jukebox/statusline/StatusLine.h"

#include <gtest/gtest.h>

using namespace kj::statusline;
using kj::venue::Choice;
using kj::venue::Venue;

// Only the three refusals carry text; a choice that queues or plays at once leaves the line empty.
TEST(StatusLine, ARefusalSaysWhy) {
    EXPECT_EQ(ChoiceMessage(Choice::AlreadyQueued), "Already queued");
    EXPECT_EQ(ChoiceMessage(Choice::QueueFull), "Queue full");
    EXPECT_EQ(ChoiceMessage(Choice::InsertCoin), "Insert coin");
    EXPECT_EQ(ChoiceMessage(Choice::Queued), "");
    EXPECT_EQ(ChoiceMessage(Choice::PlayNow), "");
}

TEST(StatusLine, CountsShowWhatIsOn) {
    EXPECT_EQ(VenueCounts(Venue()), "");
    EXPECT_EQ(VenueCounts(Venue({.queue = true})), "Queue: 0");
    EXPECT_EQ(VenueCounts(Venue({.credits = true}, 12)), "Credits: 12");
    Venue both({.queue = true, .credits = true}, 2);
    // Queuing with credits on both adds the request and spends one of the 2 credits, hence a queue
    // of 1 and credits of 1.
    ASSERT_EQ(both.Choose({1, "/m/1.mp3"}, 0), Choice::Queued);
    EXPECT_EQ(VenueCounts(both), "Queue: 1  Credits: 1");
}
