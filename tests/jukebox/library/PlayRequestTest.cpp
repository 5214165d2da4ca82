// Which messages play an entry: the pair for a card, a random draw and a waiting request.
#include "jukebox/library/PlayRequest.h"

#include "tests/jukebox/library/Recorder.h"

#include <gtest/gtest.h>

using namespace kj;
using namespace kj::library;

TEST(PlayMessages, StepBackFromTheNextEntryOrGoToTheEnd) {
    using M = PlayerMessage;
    const M previous{win::WM_COMMAND, 40044, 0};
    const M end{win::WM_COMMAND, 40158, 0}, play{win::WM_COMMAND, 100, 0};
    struct Case {
        Position start;
        int card;
        Position count;
        std::array<M, 2> expected;
    };
    const Case cases[] = {
        {0, 3, 20, {M{win::WM_USER, 4, 121}, previous}},
        {15, 4, 20, {end, play}}, // card 4 holds entry 19, the last
        {15, 3, 20, {M{win::WM_USER, 19, 121}, previous}},
        {0, 0, 1, {end, play}},
        {40000, 5, 50000, {M{win::WM_USER, 40006, 121}, previous}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "+" << c.card << " of " << c.count);
        EXPECT_EQ(PlayMessages(c.start, c.card, c.count), c.expected);
    }
}

TEST(PlayEntry, SendsThePairThatPlaysTheEntry) {
    test::Recorder r;
    PlayEntry(r.messages(), 4, 20);
    PlayEntry(r.messages(), 2, 3); // the last of three
    EXPECT_EQ(r.sent, (std::vector<std::string>{"USER 121 w=5", "COMMAND 40044", "COMMAND 40158",
                                                "COMMAND 100"}));
}
