// The keyboard commands on the window: real key events on the model and the elements. What the
// keys ask of the player is tested through the controller with a scripted player.
#include "jukebox/core/Layout.h"
#include "tests/jukebox/keys/KeysFixture.h"

#include <QKeyEvent>

namespace kj::test {
namespace {

// Counts the page rebuilds: every assignment of PlayList1's current entry.
struct PageBuilds {
    // Wraps the playlist's current-entry handler: the counting lambda is installed, and the
    // handler it replaces is kept in window and still called, so the window goes on rebuilding its
    // page while each call is counted.
    explicit PageBuilds(List& playlist) : list(playlist) {
        window = list.onCurrentChanged([this](int index) {
            ++n;
            window(index);
        });
    }
    // Hands the kept handler back, so the lambda, which captures this, is not left on the playlist
    // once the counter goes; the playlist must therefore outlive the counter.
    ~PageBuilds() { list.onCurrentChanged(std::move(window)); }
    int count() const { return n; }
    List& list;
    std::function<void(int)> window; // the window's own rebuild, passed on
    int n = 0;
};

// One key press: the entry, card and frame visibility set before it, the key, and the entry, card
// and visibility expected after it.
struct PageCase {
    const char* name;
    int startEntry, startCard;
    bool frameShown;
    int pressed;
    int entry, card;
    bool frameAfter;
};

TEST_F(KeysTest, SelectionAndPageKeysMoveTheFrameAndThePage) {
    // Each column is five cards, 0 to 4 and 5 to 9, and a page steps by five entries: for example,
    // Right on card 2 moves to card 7, and Right on card 7 moves the page from 10 to 15.
    const PageCase cases[] = {
        {"up on card 0 at 3: to the top", 3, 0, false, key::Up, 0, 0, true},
        {"up on card 0 at 8: the entry above", 8, 0, false, key::Up, 3, 4, true},
        {"down on 9 near the end", 34, 9, false, key::Down, 39, 9, true},
        {"down on 9: the entry below", 10, 9, false, key::Down, 15, 5, true},
        {"right on 2", 10, 2, false, key::Right, 10, 7, true},
        {"right on 7: a column on", 10, 7, false, key::Right, 15, 7, true},
        {"left on 2: a column back", 10, 2, false, key::Left, 5, 2, true},
        {"page back keeps a hidden frame hidden", 10, 3, false, key::PrevPage, 5, 3, false},
        {"page on keeps a shown frame shown", 36, 3, true, key::NextPage, 39, 3, true},
        {"an unbound key leaves everything", 10, 3, false, Qt::Key_Q, 10, 3, false},
    };
    // Forty entries, so 39 is the last one; the down case from 34 and the next-page case from 36
    // both stop there.
    MakeForm(40);
    Form1& f = *form_;
    for (const PageCase& c : cases) {
        f.Model().PlayList1.setCurrentIndex(c.startEntry);
        f.Model().CurrentCard = std::int16_t(c.startCard);
        f.MoveCursor(0); // away from the card: the dispatch must put it back
        // The frame's visibility is set before the press, so the page-key cases can show that they
        // keep it as it was.
        f.View().shpCursor.setVisible(c.frameShown);
        // Made after the setup, so the assignment on the line above is not counted; it is
        // destroyed at the end of each case.
        PageBuilds pageBuilt(f.Model().PlayList1);
        Press(c.pressed);
        EXPECT_EQ(f.Model().PlayList1.currentIndex(), c.entry) << c.name;
        EXPECT_EQ(f.Model().CurrentCard, c.card) << c.name;
        // isVisibleTo checks the frame against the form, whether or not the form itself is on
        // screen.
        EXPECT_EQ(f.View().shpCursor.isVisibleTo(&f), c.frameAfter) << c.name;
        // The frame must sit on the card that is current after the key, where CursorOn places it;
        // the setup moved it away.
        EXPECT_EQ(f.View().shpCursor.rect(),
                  CursorOn(f.View().shpCursor.rect(), f.View().SongCard[c.card].rect()))
            << c.name;
        // Up, Down and the two page keys count as page keys. Left, Right and the unbound key count
        // only when they change the entry, as Right on card 7 does; otherwise the count is not
        // checked.
        const bool pageKey =
            c.pressed != key::Right && c.pressed != key::Left && c.pressed != Qt::Key_Q;
        if (pageKey || c.entry != c.startEntry) {
            EXPECT_EQ(pageBuilt.count(), 1) << c.name << ": the page is rebuilt once";
        }
    }
    // Up at the very top assigns the page start again, so the page is rebuilt.
    f.Model().PlayList1.setCurrentIndex(0);
    f.Model().CurrentCard = 0;
    // Made after the setup, so only the key's assignment, from 0 to 0, is counted.
    PageBuilds pageBuilt(f.Model().PlayList1);
    Press(key::Up);
    EXPECT_EQ(pageBuilt.count(), 1);
}

TEST_F(KeysTest, NumberEntryEscapeAndVisualizerMode) {
    MakeForm(20);
    Form1& f = *form_;
    Type("7"); // outside number entry: collected, then dropped by the call key
    EXPECT_EQ(f.Model().JumpString.text(), "7");
    Press(key::Call);
    // The call key starts number entry and drops the digit collected before it.
    EXPECT_TRUE(f.Model().IsSearching);
    EXPECT_EQ(f.Model().JumpString.text(), "");
    Type("1");
    // A key meant for an element reaches the window first.
    QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::KeypadModifier);
    // sendEvent delivers the event at once, so the appended digit can be checked on the next line.
    QCoreApplication::sendEvent(&f.View().lblSong[3], &two);
    EXPECT_EQ(f.Model().JumpString.text(), "12");

    Press(key::Escape); // only cancels the entry
    EXPECT_FALSE(f.Model().IsSearching);
    EXPECT_EQ(f.Model().JumpString.text(), "12");
    // Escape during number entry leaves the window open.
    EXPECT_TRUE(f.isVisible());

    f.Visualizer().State().Visnum = 3;
    Press(key::Vis);
    EXPECT_EQ(f.Visualizer().State().Visnum, 4);
    f.Visualizer().State().Visnum = 9;
    Press(key::Vis);
    // The mode steps by one and wraps after 9 back to 0.
    EXPECT_EQ(f.Visualizer().State().Visnum, 0);

    Press(key::Escape); // outside number entry: quits
    EXPECT_FALSE(f.isVisible());
}

TEST_F(KeysTest, VolumeKeysStepTheSliderAndStopAtTheEnds) {
    MakeForm();
    Form1& f = *form_;
    // Reads the slider's rectangle again on each call, so it reflects every key press.
    const auto slider = [&] { return f.View().shpvolume.rect(); };
    const double chunk = f.ScreenLayout().volumeChunk, baseline = f.ScreenLayout().volBaseline;

    f.Model().Volumelevel = 254.0;
    // Places the slider for the level just set, so the rectangle taken next is the reference for
    // that end.
    f.PlaceVolumeSlider();
    const Rect at254 = slider();
    Press(Qt::Key_Plus, Qt::KeypadModifier);
    // 254 is the top: plus leaves both the level and the slider unchanged, and 1 is the bottom for
    // minus.
    EXPECT_EQ(*f.Model().Volumelevel.number(), 254);
    EXPECT_EQ(slider(), at254);

    f.Model().Volumelevel = 1.0;
    f.PlaceVolumeSlider();
    const Rect at1 = slider();
    Press(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(*f.Model().Volumelevel.number(), 1);
    EXPECT_EQ(slider(), at1);

    f.Model().Volumelevel = std::string("127.5"); // as restored from the settings
    Press(Qt::Key_Minus, Qt::KeypadModifier);
    // With no placement call, the key itself moves the slider. Each step is 2.55: 127.5 − 2.55 =
    // 124.95, then two plus steps give 130.05.
    EXPECT_DOUBLE_EQ(*f.Model().Volumelevel.number(), 124.95);
    // The slider's height is the level times volumeChunk, and its bottom stays on volBaseline.
    EXPECT_NEAR(slider().height, 124.95 * chunk, 1e-9);
    EXPECT_NEAR(slider().bottom(), baseline, 1e-9);
    Press(Qt::Key_Plus, Qt::KeypadModifier);
    Press(Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_DOUBLE_EQ(*f.Model().Volumelevel.number(), 130.05);
    EXPECT_NEAR(slider().height, 130.05 * chunk, 1e-9);
}

TEST_F(KeysTest, ShuffleKeyFillsOnlyAnEmptyPoolAndRepeatShowsBriefly) {
    MakeForm(3);
    Form1& f = *form_;
    Press(key::Shuffle);
    EXPECT_TRUE(f.Model().Shuffle);
    EXPECT_EQ(f.View().lblstatus2.caption(), "Shuffle on");
    // An empty pool is filled with the indexes 0 to 3 as text, in order.
    ASSERT_EQ(f.Model().RandomList.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.Model().RandomList.item(i), std::to_string(i));
    EXPECT_FALSE(f.View().timKillStatus.enabled()); // the caption stays

    Press(key::Shuffle);
    EXPECT_FALSE(f.Model().Shuffle);
    EXPECT_EQ(f.View().lblstatus2.caption(), "Shuffle off");
    // Turning shuffle off keeps the pool.
    EXPECT_EQ(f.Model().RandomList.count(), 4);

    f.Model().RandomList.clear();
    f.Model().RandomList.addItem("5");
    Press(key::Shuffle);
    // A pool that is not empty is not refilled.
    ASSERT_EQ(f.Model().RandomList.count(), 1);
    EXPECT_EQ(f.Model().RandomList.item(0), "5");

    Press(key::Repeat);
    EXPECT_EQ(f.View().lblstatus2.caption(), "Repeat Toggle");
    EXPECT_TRUE(f.View().timKillStatus.enabled());
    // The kill timer clears the caption within two seconds.
    EXPECT_TRUE(Spin([&] { return f.View().lblstatus2.caption().isEmpty(); }, 2000));
}

TEST_F(KeysTest, AnyKeyReleaseStartsTheFrameTimer) {
    MakeForm(20);
    Form1& f = *form_;
    for (const int k : {int(Qt::Key_Q), key::Down, int(Qt::Key_F5)}) {
        // The timer is disabled before each key, so the release is what enables it, even for
        // unbound keys.
        f.View().timKillcursor.setEnabled(false);
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
        QCoreApplication::sendEvent(&f, &down);
        EXPECT_FALSE(f.View().timKillcursor.enabled());
        QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier);
        QCoreApplication::sendEvent(&f, &up);
        EXPECT_TRUE(f.View().timKillcursor.enabled()) << k;
    }
}

TEST_F(KeysTest, KeySettingsThatAreNoKeyNeverMatch) {
    MakeForm(20);
    Form1& f = *form_;
    const std::string settingsPath =
        f.Control().SettingsPath().string(); // what an absent key reads
    for (const std::string& setting :
         {std::string("0"), std::string("-1"), std::string("70000"), std::string("86.5"),
          std::string("abc"), std::string(""), std::string(" 86x"), settingsPath}) {
        f.Model().VisToggle = setting;
        // ReadKeyMap must run after each change to a key setting; without it the old binding
        // stays.
        f.Model().ReadKeyMap();
        f.Visualizer().State().Visnum = 2;
        Press(key::Vis);
        Press(Qt::Key_unknown); // a key without a code
        Press(Qt::Key_F35);
        // Neither the default key, a key without a code nor F35 matches the setting, so the mode
        // stays at 2.
        EXPECT_EQ(f.Visualizer().State().Visnum, 2) << "'" << setting << "'";
    }
    f.Model().VisToggle = " 86 "; // a whole number with blanks is a number
    f.Model().ReadKeyMap();
    Press(key::Vis);
    // The trimmed 86 binds the key that key::Vis presses, stepping the mode from 2 to 3.
    EXPECT_EQ(f.Visualizer().State().Visnum, 3);

    // A command on a digit key: the digit wins, except for escape and call.
    f.Model().VisToggle = "49";
    f.Model().ReadKeyMap();
    // Cleared so the text shows only the digit pressed next.
    f.Model().JumpString = std::string();
    Press(Qt::Key_1);
    // 49 is Qt::Key_1: the digit is collected, and the visualizer command on it does not run.
    EXPECT_EQ(f.Visualizer().State().Visnum, 3);
    EXPECT_EQ(f.Model().JumpString.text(), "1");
    f.Model().Callbutton = "50";
    f.Model().ReadKeyMap();
    Press(Qt::Key_2);
    EXPECT_TRUE(f.Model().IsSearching);
    // The call command on digit 2 (50) wins over the digit: number entry starts and the text is
    // dropped.
    EXPECT_EQ(f.Model().JumpString.text(), "");
    f.Model().Jescape = "51";
    f.Model().ReadKeyMap();
    Press(Qt::Key_3);
    // Escape on digit 3 (51) only cancels the number entry that was running, so the window stays
    // open.
    EXPECT_FALSE(f.Model().IsSearching);
    EXPECT_TRUE(f.isVisible());
}

} // namespace
} // namespace kj::test
