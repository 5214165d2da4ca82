/*
 * Checks the browser's key layer. Dispatch maps a pressed key code to one command under a KeyMap.
 * JumpFor and JumpEntry turn typed digits into the playlist entry to play. VolumeUp and VolumeDown
 * step the volume within 0 to 255. Key cases start from a sample map and change one setting each,
 * so every case shows one rule of precedence or one way a setting fails to match.
 */
#include "jukebox/browser/keys/KeyDispatch.h"

#include "jukebox/browser/keys/Jump.h"
#include "jukebox/browser/keys/VolumeStep.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace kj::browser;

namespace {

// Every command on its own key, as in the sample settings.
KeyMap Sample() {
    // Every command gets its own code. Coin stays unset, so only a case that sets it can reach
    // Command::Coin.
    KeyMap k;
    k.escape = 27, k.call = 67, k.visToggle = 86, k.shuffle = 83, k.repeat = 82, k.pause = 80,
    k.prevSong = 90, k.nextSong = 88, k.volUp = 107, k.volDown = 109, k.enter = 13, k.up = 38,
    k.down = 40, k.prevPage = 33, k.nextPage = 34, k.right = 39, k.left = 37;
    return k;
}

struct Case {
    const char* name;
    KeyMap keys;
    int pressed;
    KeyCommand expected;
};

// The sample map with one change applied, so each case differs from Sample in a single setting.
KeyMap With(void (*change)(KeyMap&)) {
    KeyMap k = Sample();
    change(k);
    return k;
}

} // namespace

TEST(KeyDispatch, EveryKeyRunsItsOwnCommandAndOnlyTheFirstMatchOfTheOrder) {
    // Digits come from two code ranges, 48–57 and 96–105, and both give '0' to '9': 52 gives '4'
    // and 105 gives '9'.
    const std::vector<Case> cases = {
        {"escape", Sample(), 27, {Command::Escape}},
        {"call", Sample(), 67, {Command::Call}},
        {"row digit", Sample(), 52, {Command::Digit, '4'}},
        {"pad digit", Sample(), 105, {Command::Digit, '9'}},
        {"vis", Sample(), 86, {Command::VisToggle}},
        {"shuffle", Sample(), 83, {Command::ShuffleToggle}},
        {"repeat", Sample(), 82, {Command::RepeatToggle}},
        {"pause", Sample(), 80, {Command::Pause}},
        {"prev", Sample(), 90, {Command::PrevSong}},
        {"next", Sample(), 88, {Command::NextSong}},
        {"volup", Sample(), 107, {Command::VolUp}},
        {"voldown", Sample(), 109, {Command::VolDown}},
        {"enter", Sample(), 13, {Command::Enter}},
        {"up", Sample(), 38, {Command::Up}},
        {"down", Sample(), 40, {Command::Down}},
        {"prevpage", Sample(), 33, {Command::PrevPage}},
        {"nextpage", Sample(), 34, {Command::NextPage}},
        {"right", Sample(), 39, {Command::Right}},
        {"left", Sample(), 37, {Command::Left}},
        {"coin", With([](KeyMap& k) { k.coin = 75; }), 75, {Command::Coin}},
        {"unbound key", Sample(), 70, {Command::None}},
        // Two commands on one key: the earlier in the order wins.
        {"pause beats enter", With([](KeyMap& k) { k.enter = 80; }), 80, {Command::Pause}},
        {"escape beats call", With([](KeyMap& k) { k.call = 27; }), 27, {Command::Escape}},
        {"volup beats left", With([](KeyMap& k) { k.left = 107; }), 107, {Command::VolUp}},
        {"left beats coin", With([](KeyMap& k) { k.coin = 37; }), 37, {Command::Left}},
        {"digit beats coin", With([](KeyMap& k) { k.coin = 53; }), 53, {Command::Digit, '5'}},
        // A command on a digit key: the digit wins unless the command is escape or call.
        {"digit beats pause", With([](KeyMap& k) { k.pause = 49; }), 49, {Command::Digit, '1'}},
        {"digit beats vis", With([](KeyMap& k) { k.visToggle = 96; }), 96, {Command::Digit, '0'}},
        {"escape beats digit", With([](KeyMap& k) { k.escape = 48; }), 48, {Command::Escape}},
        {"call beats digit", With([](KeyMap& k) { k.call = 57; }), 57, {Command::Call}},
        // Settings that are no key: never match; a key without a code runs nothing.
        {"unset command", With([](KeyMap& k) { k.pause.reset(); }), 80, {Command::None}},
        {"setting 0, key without code", With([](KeyMap& k) { k.escape = 0; }), 0, {Command::None}},
        {"setting -1", With([](KeyMap& k) { k.enter = -1; }), 13, {Command::None}},
        {"pressed -1 is no setting's", With([](KeyMap& k) { k.enter = -1; }), -1, {Command::None}},
        {"pressed beyond 16 bits", Sample(), 70000, {Command::None}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dispatch(c.pressed, c.keys), c.expected) << c.name;
}

TEST(KeyDispatch, AllCommandsUnsetLeaveOnlyTheDigits) {
    // A default KeyMap has no command set. Across codes -2 to 299, only the two digit ranges still
    // dispatch.
    const KeyMap none;
    for (int code = -2; code < 300; ++code) {
        const KeyCommand k = Dispatch(code, none);
        const bool digit = (code >= 48 && code <= 57) || (code >= 96 && code <= 105);
        EXPECT_EQ(k.command, digit ? Command::Digit : Command::None) << code;
    }
}

TEST(JumpFor, NumberBelowTheCountIsSetThenPreviousElseTheLastEntry) {
    // The number must be below the count: "12" of 20 sets 12, while "12" of 12 gives LastEntry.
    // Leading zeros are dropped, and overlong numbers give LastEntry instead of wrapping.
    EXPECT_EQ(JumpFor("", 20), Jump{});
    EXPECT_EQ(JumpFor("12", 20), (Jump{Jump::Kind::SetAndPrevious, 12}));
    EXPECT_EQ(JumpFor("12", 12).kind, Jump::Kind::LastEntry);
    EXPECT_EQ(JumpFor("0012", 13), (Jump{Jump::Kind::SetAndPrevious, 12}));
    EXPECT_EQ(JumpFor("0", 1), (Jump{Jump::Kind::SetAndPrevious, 0}));
    EXPECT_EQ(JumpFor(std::string(30, '9'), 20).kind, Jump::Kind::LastEntry);
    EXPECT_EQ(JumpFor("123456789012345678901234567890", 1LL << 62).kind, Jump::Kind::LastEntry);
    EXPECT_EQ(JumpFor("1", 0).kind, Jump::Kind::LastEntry); // empty playlist
}

TEST(JumpEntry, TheEntryTheJumpPlays) {
    // SetAndPrevious n plays entry n - 1, and LastEntry plays count - 1, so "99" of 12 gives 11.
    // "0", empty input and an empty playlist give -1.
    const std::tuple<const char*, Position, Position> cases[] = {
        {"12", 20, 11}, {"12", 12, 11}, {"99", 12, 11}, {"1", 5, 0},
        {"0", 5, -1},   {"", 5, -1},    {"3", 0, -1}, // an empty playlist has no song
    };
    for (const auto& [typed, count, entry] : cases)
        EXPECT_EQ(JumpEntry(JumpFor(typed, count), count), entry) << typed << " of " << count;
}

TEST(VolumeStep, StepsStopAtTheEndsOfTheScale) {
    // A step is 2.55. It is refused, not clamped, when it would pass an end: 254 + 2.55 is
    // refused, while 252.45 reaches exactly 255.
    EXPECT_FALSE(VolumeUp(254));
    EXPECT_FALSE(VolumeUp(255));
    EXPECT_DOUBLE_EQ(*VolumeUp(252.45), 255);
    EXPECT_FALSE(VolumeDown(1));
    EXPECT_FALSE(VolumeDown(0));
    EXPECT_DOUBLE_EQ(*VolumeDown(2.55), 0);
    EXPECT_DOUBLE_EQ(*VolumeDown(127.5), 124.95);

    // A hundred steps reach each end exactly, and the next step is refused.
    double v = 255;
    for (int i = 0; i < 100; ++i) {
        const auto next = VolumeDown(v);
        ASSERT_TRUE(next) << "step " << i << " from " << v;
        v = *next;
    }
    EXPECT_EQ(v, 0);
    EXPECT_FALSE(VolumeDown(v));
    for (int i = 0; i < 100; ++i) {
        const auto next = VolumeUp(v);
        ASSERT_TRUE(next) << "step " << i << " from " << v;
        v = *next;
    }
    EXPECT_EQ(v, 255);
    EXPECT_FALSE(VolumeUp(v));
}
