// The jukebox's state and the rules that change it, with no window: what the keys do to the
// page, the pool, the volume and a typed number, and the key map read once.
#include "jukebox/model/Jukebox.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kj {
namespace {

using browser::Command;

// Items keep their insertion order unless an index is given, and reads outside the range give "".
// Setting the current index announces even a repeat and ignores values outside the range.
TEST(List, OrderedStoreWithCurrentEntryAndOneListener) {
    List list;
    std::vector<int> changes;
    list.onCurrentChanged([&](int index) { changes.push_back(index); });
    EXPECT_EQ(list.currentIndex(), -1);
    list.addItem("/music/b.mp3");
    list.addItem("/music/a.mp3");
    list.addItem("/music/first.mp3", 0);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(0), "/music/first.mp3");
    EXPECT_EQ(list.item(2), "/music/a.mp3"); // never sorted
    EXPECT_EQ(list.item(3), "");
    EXPECT_EQ(list.item(-1), "");

    list.setCurrentIndex(1);
    list.setCurrentIndex(1); // assigning the same entry again still announces it
    list.setCurrentIndex(3); // outside: ignored
    EXPECT_EQ(changes, (std::vector<int>{1, 1}));
    EXPECT_EQ(list.currentIndex(), 1);
    // Removing an entry before the current one moves the index down with it, so it still points at
    // b.mp3. Removing the current entry leaves none (-1).
    list.removeItem(0);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_EQ(list.item(0), "/music/b.mp3");
    list.removeItem(0);
    EXPECT_EQ(list.currentIndex(), -1);
    list.clear();
    EXPECT_EQ(list.count(), 0);

    // A listener that passes on to the one it replaced.
    std::vector<int> seen;
    list.addItem("/music/c.mp3");
    list.onCurrentChanged([&](int index) { seen.push_back(index); });
    std::function<void(int)> passOn;
    // onCurrentChanged returns the listener it replaces, so the new one can call the old: seen
    // gets 100 from the new one, then 0 from the old.
    passOn = list.onCurrentChanged([&](int index) {
        seen.push_back(100 + index);
        passOn(index);
    });
    list.setCurrentIndex(0);
    EXPECT_EQ(seen, (std::vector<int>{100, 0}));
}

// Builds a jukebox whose playlist holds the given number of songs, named 0.mp3 onward.
Jukebox WithSongs(int songs) {
    Jukebox j;
    for (int i = 0; i < songs; ++i)
        j.PlayList1.addItem("/music/" + std::to_string(i) + ".mp3");
    return j;
}

TEST(Jukebox, SelectionMovesTheCardAndRebuildsThePageOnlyWhenItsStartIsAssigned) {
    Jukebox j = WithSongs(25);
    std::vector<int> rebuilds;
    j.PlayList1.onCurrentChanged([&](int index) { rebuilds.push_back(index); });
    j.PlayList1.setCurrentIndex(0);
    // Clearing here means only notifications caused by the moves below are counted.
    rebuilds.clear();

    j.MoveSelection(Command::Down);
    EXPECT_EQ(j.CurrentCard, 1);
    EXPECT_TRUE(rebuilds.empty()) << "a move within the page keeps it";
    // The page start goes from 0 to 5, and assigning the new start is what notifies the listener.
    j.MoveSelection(Command::NextPage); // half a page: one column
    EXPECT_EQ(j.PageStart(), 5);
    EXPECT_EQ(rebuilds, std::vector<int>{5});
    j.MoveSelection(Command::Enter); // no selection command: nothing moves
    EXPECT_EQ(j.PageStart(), 5);
    EXPECT_EQ(j.CurrentCard, 1);

    Jukebox empty;
    empty.MoveSelection(Command::NextPage);
    EXPECT_EQ(empty.PageStart(), -1) << "an empty playlist has no page to start";
}

// A card counts as empty when both its title and its artist are empty. Indexes outside the card
// array count as empty too.
TEST(Jukebox, ACardWithNeitherTitleNorArtistCannotBePlayed) {
    Jukebox j;
    j.Cards[0] = {"* 1 *", "Tone", ""};
    j.Cards[1] = {"* 2 *", "", "Ann"};
    j.Cards[2] = {"* 3 *", "", ""};
    EXPECT_FALSE(j.CardIsEmpty(0));
    EXPECT_FALSE(j.CardIsEmpty(1));
    EXPECT_TRUE(j.CardIsEmpty(2)) << "a number alone is no song";
    EXPECT_TRUE(j.CardIsEmpty(3)) << "past the end of the playlist";
    EXPECT_TRUE(j.CardIsEmpty(-1));
    EXPECT_TRUE(j.CardIsEmpty(kCardCount));
}

TEST(Jukebox, ShuffleFillsAnEmptyPoolOnlyWhenSwitchedOn) {
    Jukebox j = WithSongs(3);
    // ToggleShuffle returns the new state. Switching it on fills the pool only when the pool is
    // empty.
    EXPECT_TRUE(j.ToggleShuffle());
    EXPECT_EQ(j.Shuffle, kTrue);
    EXPECT_EQ(j.RandomList.items(), (std::vector<std::string>{"0", "1", "2", "3"}));
    j.RandomList.removeItem(0);
    EXPECT_FALSE(j.ToggleShuffle());
    EXPECT_EQ(j.Shuffle, kFalse);
    EXPECT_TRUE(j.ToggleShuffle());
    EXPECT_EQ(j.RandomList.count(), 3) << "a pool with numbers left is kept";
}

TEST(Jukebox, VolumeStepsStopAtBothEndsOfTheScale) {
    Jukebox j;
    // Each step is 1% of 255: 255 − 2.55 = 252.45, and from 2 upward 2 + 2.55 = 4.55. A step down
    // from 2 would pass 0, so it is refused and false is returned.
    EXPECT_FALSE(j.StepVolume(true)) << "255 is the top";
    EXPECT_EQ(j.Volumelevel, Dynamic(255.0));
    EXPECT_TRUE(j.StepVolume(false));
    EXPECT_NEAR(*j.Volumelevel.number(), 252.45, 1e-9);

    j.Volumelevel = std::string("2"); // as restored from the settings file
    EXPECT_FALSE(j.StepVolume(false)) << "a step below 0 is not taken";
    EXPECT_TRUE(j.StepVolume(true));
    EXPECT_NEAR(*j.Volumelevel.number(), 4.55, 1e-9);
}

TEST(Jukebox, TypedNumberStartsWithCallAndEndsWithCallOrEscape) {
    Jukebox j;
    EXPECT_FALSE(j.EndSearch()) << "escape with no number typed is the quit key";
    j.JumpString = std::string("99");
    // The first Call clears JumpString and returns false. The second Call ends the typing and
    // returns true with the digits kept.
    EXPECT_FALSE(j.Call()) << "the first call starts a number";
    EXPECT_EQ(j.IsSearching, kTrue);
    EXPECT_EQ(j.JumpString.text(), "");
    j.TypeDigit('1');
    j.TypeDigit('2');
    EXPECT_TRUE(j.Call()) << "the second call plays it";
    EXPECT_EQ(j.JumpString.text(), "12");
    EXPECT_EQ(j.IsSearching, kFalse);

    j.Call();
    j.TypeDigit('7');
    EXPECT_TRUE(j.EndSearch());
    EXPECT_EQ(j.IsSearching, kFalse);
    EXPECT_EQ(j.JumpString.text(), "7") << "escape leaves the digits, unused";
}

TEST(Jukebox, KeysAreReadIntoTheMapOnce) {
    Jukebox j;
    j.UiDown = std::string("40");
    j.JCoin = std::string("40");
    EXPECT_EQ(j.CommandOf(40).command, Command::None) << "not read yet";
    j.ReadKeyMap();
    // Down and Coin both hold key 40 on the first read, and Down gets it.
    EXPECT_EQ(j.CommandOf(40).command, Command::Down) << "another command keeps its key from coin";
    j.UiDown = std::string("38");
    EXPECT_EQ(j.CommandOf(40).command, Command::Down)
        << "a changed setting waits for the next read";
    // After UiDown moves to 38, key 40 belongs to Coin alone.
    j.ReadKeyMap();
    EXPECT_EQ(j.CommandOf(40).command, Command::Coin);
    EXPECT_EQ(j.CommandOf(38).command, Command::Down);
}

} // namespace
} // namespace kj
