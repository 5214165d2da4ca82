// A held key's repeats in the forms they arrive in: marked, unmarked while down, or as a release
// with a press right after it.
#include "jukebox/browser/keys/HeldKey.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kj::browser;

namespace {

struct Event {
    char kind; // 'P' press, 'R' repeat-marked press, 'U' release
    std::uint32_t ms;
};

// The number of presses counted in `events`.
int Presses(const std::vector<Event>& events) {
    HeldKey key;
    int counted = 0;
    for (const Event& e : events) {
        if (e.kind == 'U')
            key.Release(e.ms);
        else
            counted += key.Press(e.ms, e.kind == 'R');
    }
    return counted;
}

} // namespace

TEST(HeldKey, RepeatsOfAHoldAreOnePress) {
    struct Case {
        const char* name;
        std::vector<Event> events;
        int presses;
    };
    const Case cases[] = {
        {"one press", {{'P', 100}, {'U', 180}}, 1},
        {"marked repeats", {{'P', 100}, {'R', 760}, {'R', 800}, {'R', 840}, {'U', 860}}, 1},
        {"unmarked presses while down", {{'P', 100}, {'P', 760}, {'P', 800}, {'U', 820}}, 1},
        // The X server's repeat: a release and a press with the same time stamp, or nearly.
        {"release and press pairs",
         {{'P', 100}, {'U', 760}, {'P', 760}, {'U', 800}, {'P', 801}, {'U', 840}, {'P', 849}},
         1},
        {"two coins in quick succession", {{'P', 100}, {'U', 160}, {'P', 260}, {'U', 320}}, 2},
        {"a press right after a long hold's end is new",
         {{'P', 100}, {'U', 760}, {'P', 760}, {'U', 3000}, {'P', 3200}},
         2},
        // A release the window never saw does not swallow presses for good.
        {"release lost", {{'P', 100}, {'P', 5000}}, 2},
        {"across the wrap of the time stamps",
         {{'P', 0xFFFFFFF0u}, {'U', 0xFFFFFFF8u}, {'P', 4}, {'U', 40}, {'P', 400}},
         2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Presses(c.events), c.presses) << c.name;
}
