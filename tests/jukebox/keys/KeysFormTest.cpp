// The keyboard commands on the window: real key events, and the real player where the command
// talks to it.
#include "jukebox/core/Layout.h"
#include "tests/jukebox/keys/KeysFixture.h"
#include "tests/support/TestMedia.h"

#include <QKeyEvent>
#include <algorithm>

namespace kj::test {
namespace {

// Counts the page rebuilds: every assignment of PlayList1's current entry.
struct PageBuilds {
    explicit PageBuilds(List& list) : list(list) {
        window = list.onCurrentChanged([this](int index) {
            ++n;
            window(index);
        });
    }
    ~PageBuilds() { list.onCurrentChanged(std::move(window)); }
    int count() const { return n; }
    List& list;
    std::function<void(int)> window; // the window's own rebuild, passed on
    int n = 0;
};

struct PageCase {
    const char* name;
    int startEntry, startCard;
    bool frameShown;
    int pressed;
    int entry, card;
    bool frameAfter;
};

TEST_F(KeysTest, SelectionAndPageKeysMoveTheFrameAndThePage) {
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
    MakeForm(40);
    Form1& f = *form_;
    for (const PageCase& c : cases) {
        f.Model().PlayList1.setCurrentIndex(c.startEntry);
        f.Model().CurrentCard = std::int16_t(c.startCard);
        f.MoveCursor(0); // away from the card: the dispatch must put it back
        f.View().shpCursor.setVisible(c.frameShown);
        PageBuilds pageBuilt(f.Model().PlayList1);
        Press(c.pressed);
        EXPECT_EQ(f.Model().PlayList1.currentIndex(), c.entry) << c.name;
        EXPECT_EQ(f.Model().CurrentCard, c.card) << c.name;
        EXPECT_EQ(f.View().shpCursor.isVisibleTo(&f), c.frameAfter) << c.name;
        EXPECT_EQ(f.View().shpCursor.rect(),
                  CursorOn(f.View().shpCursor.rect(), f.View().SongCard[c.card].rect()))
            << c.name;
        const bool pageKey =
            c.pressed != key::Right && c.pressed != key::Left && c.pressed != Qt::Key_Q;
        if (pageKey || c.entry != c.startEntry) {
            EXPECT_EQ(pageBuilt.count(), 1) << c.name << ": the page is rebuilt once";
        }
    }
    // Up at the very top assigns the page start again, so the page is rebuilt.
    f.Model().PlayList1.setCurrentIndex(0);
    f.Model().CurrentCard = 0;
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
    EXPECT_TRUE(f.Model().IsSearching);
    EXPECT_EQ(f.Model().JumpString.text(), "");
    Type("1");
    // A key meant for an element reaches the window first.
    QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::KeypadModifier);
    QCoreApplication::sendEvent(&f.View().lblSong[3], &two);
    EXPECT_EQ(f.Model().JumpString.text(), "12");

    Press(key::Escape); // only cancels the entry
    EXPECT_FALSE(f.Model().IsSearching);
    EXPECT_EQ(f.Model().JumpString.text(), "12");
    EXPECT_TRUE(f.isVisible());

    f.Visualizer().State().Visnum = 3;
    Press(key::Vis);
    EXPECT_EQ(f.Visualizer().State().Visnum, 4);
    f.Visualizer().State().Visnum = 9;
    Press(key::Vis);
    EXPECT_EQ(f.Visualizer().State().Visnum, 0);

    Press(key::Escape); // outside number entry: quits
    EXPECT_FALSE(f.isVisible());
}

TEST_F(KeysTest, VolumeKeysStepTheSliderAndStopAtTheEnds) {
    MakeForm();
    Form1& f = *form_;
    const auto slider = [&] { return f.View().shpvolume.rect(); };
    const double chunk = f.ScreenLayout().volumeChunk, baseline = f.ScreenLayout().volBaseline;

    f.Model().Volumelevel = 254.0;
    f.PlaceVolumeSlider();
    const Rect at254 = slider();
    Press(Qt::Key_Plus, Qt::KeypadModifier);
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
    EXPECT_DOUBLE_EQ(*f.Model().Volumelevel.number(), 124.95);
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
    ASSERT_EQ(f.Model().RandomList.count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.Model().RandomList.item(i), std::to_string(i));
    EXPECT_FALSE(f.View().timKillStatus.enabled()); // the caption stays

    Press(key::Shuffle);
    EXPECT_FALSE(f.Model().Shuffle);
    EXPECT_EQ(f.View().lblstatus2.caption(), "Shuffle off");
    EXPECT_EQ(f.Model().RandomList.count(), 4);

    f.Model().RandomList.clear();
    f.Model().RandomList.addItem("5");
    Press(key::Shuffle);
    ASSERT_EQ(f.Model().RandomList.count(), 1);
    EXPECT_EQ(f.Model().RandomList.item(0), "5");

    Press(key::Repeat);
    EXPECT_EQ(f.View().lblstatus2.caption(), "Repeat Toggle");
    EXPECT_TRUE(f.View().timKillStatus.enabled());
    EXPECT_TRUE(Spin([&] { return f.View().lblstatus2.caption().isEmpty(); }, 2000));
}

TEST_F(KeysTest, AnyKeyReleaseStartsTheFrameTimer) {
    MakeForm(20);
    Form1& f = *form_;
    for (const int k : {int(Qt::Key_Q), key::Down, int(Qt::Key_F5)}) {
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
        f.Model().ReadKeyMap();
        f.Visualizer().State().Visnum = 2;
        Press(key::Vis);
        Press(Qt::Key_unknown); // a key without a code
        Press(Qt::Key_F35);
        EXPECT_EQ(f.Visualizer().State().Visnum, 2) << "'" << setting << "'";
    }
    f.Model().VisToggle = " 86 "; // a whole number with blanks is a number
    f.Model().ReadKeyMap();
    Press(key::Vis);
    EXPECT_EQ(f.Visualizer().State().Visnum, 3);

    // A command on a digit key: the digit wins, except for escape and call.
    f.Model().VisToggle = "49";
    f.Model().ReadKeyMap();
    f.Model().JumpString = std::string();
    Press(Qt::Key_1);
    EXPECT_EQ(f.Visualizer().State().Visnum, 3);
    EXPECT_EQ(f.Model().JumpString.text(), "1");
    f.Model().Callbutton = "50";
    f.Model().ReadKeyMap();
    Press(Qt::Key_2);
    EXPECT_TRUE(f.Model().IsSearching);
    EXPECT_EQ(f.Model().JumpString.text(), "");
    f.Model().Jescape = "51";
    f.Model().ReadKeyMap();
    Press(Qt::Key_3);
    EXPECT_FALSE(f.Model().IsSearching);
    EXPECT_TRUE(f.isVisible());
}

// ---- With the real player --------------------------------------------------------------

TEST_F(KeysTest, PauseAndEnterOnOneKeyPauses) {
    StartPlayer({LongSong(), LongSong()});
    Form1& f = *form_;
    f.Model().Jenter = "80"; // the pause key
    f.Model().ReadKeyMap();
    player_->command(40045);
    ASSERT_EQ(player_->user(0, 104), 1);
    f.View().shpCursor.hide();
    Press(key::Pause);
    EXPECT_EQ(player_->user(0, 104), 3);
    EXPECT_TRUE(f.View().shpCursor.isVisibleTo(&f));
    Press(key::Pause);
    EXPECT_EQ(player_->user(0, 104), 1);
}

TEST_F(KeysTest, EnterPlaysTheSelectedCardAndThePollLeavesThePage) {
    StartPlayer({LongSong(), TestMedia().tone, LongSong()});
    Form1& f = *form_;
    ASSERT_EQ(f.View().lblSong[1].caption(), "Tone"); // the page was built from the playlist
    Press(key::Down);
    ASSERT_EQ(f.Model().CurrentCard, 1);
    Press(key::Enter);
    EXPECT_EQ(PlayerEntry(), 1);
    EXPECT_EQ(player_->user(0, 104), 1);
    EXPECT_EQ(f.View().SongNP.caption(), "Tone");
    EXPECT_EQ(f.View().ArtistNP.caption(), "Ann");
    EXPECT_EQ(f.Model().OldTitle.text(), Title());

    // The poll sees the title it was told of: the page and the frame stay where the user is.
    f.View().Update.setEnabled(true);
    Spin([] { return false; }, 150);
    EXPECT_EQ(f.Model().CurrentCard, 1);
    EXPECT_EQ(f.Model().PageStart(), 0);

    // Enter on an empty card plays nothing.
    player_->command(40046); // pause, so a new song would show
    Press(key::Down);
    Press(key::Down);
    Press(key::Down);
    ASSERT_EQ(f.Model().CurrentCard, 4);
    Press(key::Enter);
    EXPECT_EQ(player_->user(0, 104), 3);
    EXPECT_TRUE(f.View().shpCursor.isVisibleTo(&f));
}

TEST_F(KeysTest, NextAndPreviousKeysStepThePlayer) {
    StartPlayer({LongSong(), LongSong(), LongSong()});
    Form1& f = *form_;
    player_->command(40045);
    ASSERT_EQ(PlayerEntry(), 0);
    f.View().shpCursor.hide();
    Press(key::Next);
    EXPECT_EQ(PlayerEntry(), 1);
    EXPECT_EQ(Title().rfind("2. ", 0), 0u) << Title();
    EXPECT_TRUE(f.View().shpCursor.isVisibleTo(&f));
    Press(key::Next);
    Press(key::Prev);
    EXPECT_EQ(PlayerEntry(), 1);
    EXPECT_EQ(player_->user(0, 104), 1);
}

TEST_F(KeysTest, TypedNumberJumps) {
    struct Case {
        int entries;
        std::string typed;
        int playing; // the player's entry afterwards
    };
    const Case cases[] = {
        {20, "12", 11},                 // set position 12, then previous: the card numbered 12
        {12, "12", 11},                 // not below the count: the last entry
        {12, "15", 11},                 // beyond the list: the last entry
        {20, std::string(30, '9'), 19}, // 30 digits: the last entry
        {20, "3", 2},
    };
    for (const Case& c : cases) {
        StartPlayer(std::vector<std::string>(std::size_t(c.entries), LongSong()));
        Press(key::Call);
        Type(c.typed);
        Press(key::Call);
        EXPECT_FALSE(form_->Model().IsSearching);
        EXPECT_EQ(PlayerEntry(), c.playing) << c.entries << " entries, typed " << c.typed;
        EXPECT_EQ(player_->user(0, 104), 1) << c.typed;
        EXPECT_EQ(Title().rfind(std::to_string(c.playing + 1) + ". ", 0), 0u) << Title();
        EXPECT_EQ(form_->Model().JumpString.text(), c.typed); // kept after the jump
        form_.reset();
        player_.reset();
    }
}

// A cycle of the pool plays every song once, the last song last, and the page and the
// now-playing lines name the song that plays.
// A typed number moves the page to its song at once, the song already playing included.
TEST_F(KeysTest, TypedNumberOfThePlayingSongMovesThePageToIt) {
    StartPlayer(std::vector<std::string>(20, LongSong()));
    Form1& f = *form_;
    player_->user(6, 121);
    player_->command(40044); // entry 5 plays
    const std::string playing = Title();
    for (const char* typed : {"6", "9"}) {
        f.Model().PlayList1.setCurrentIndex(12);
        f.Model().CurrentCard = 3;
        f.View().SongNP.setCaption("");
        Press(key::Call);
        Type(typed);
        Press(key::Call);
        const int entry = std::stoi(typed) - 1;
        EXPECT_EQ(PlayerEntry(), entry);
        EXPECT_EQ(f.Model().PageStart(), entry) << typed;
        EXPECT_EQ(f.Model().CurrentCard, 0);
        EXPECT_EQ(f.View().SongNP.caption(), "Long");
        EXPECT_EQ(f.Model().OldTitle.text(), Title());
    }
    EXPECT_NE(Title(), playing);
}

TEST_F(KeysTest, ShuffleNextPlaysEverySongOnceAndTheScreenNamesIt) {
    const std::vector<std::string> titles = {"Ay", "Bee", "Cee"};
    StartPlayer({SongTitled(titles[0]), SongTitled(titles[1]), SongTitled(titles[2])});
    Form1& f = *form_;
    player_->command(40045);
    Press(key::Shuffle);
    ASSERT_EQ(f.Model().RandomList.count(), 4);
    f.Model().CurrentCard = 6;

    std::vector<int> played;
    for (int i = 0; i < 3; ++i) {
        f.View().timKillcursor.setEnabled(false);
        Press(i % 2 ? key::Prev : key::Next);
        const int entry = int(PlayerEntry());
        played.push_back(entry);
        EXPECT_EQ(player_->user(0, 104), 1);
        EXPECT_EQ(Title().rfind(std::to_string(entry + 1) + ". ", 0), 0u) << Title();
        EXPECT_EQ(f.Model().PageStart(), entry);
        EXPECT_EQ(f.Model().CurrentCard, 0);
        EXPECT_EQ(f.View().SongNP.caption().toStdString(), titles[std::size_t(entry)]);
        EXPECT_EQ(f.View().ArtistNP.caption(), "Ann");
        EXPECT_TRUE(f.View().timKillcursor.enabled());
    }
    EXPECT_EQ(played.back(), 2) << "the top number is drawn only when it is alone";
    std::sort(played.begin(), played.end());
    EXPECT_EQ(played, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(f.Model().RandomList.count(), 0)
        << "0, which names no song, left the pool on the way";
    Press(key::Next); // refilled: 0..3, and a song plays
    EXPECT_GE(f.Model().RandomList.count(), 2);
    EXPECT_EQ(f.Model().PageStart(), PlayerEntry());
}

// With two numbers the first is drawn: a number that names no song leaves the pool and the one
// after it plays. "3" is the last of three songs, which the player must really play.
TEST_F(KeysTest, ShuffleNextPlaysTheDrawnSongEvenTheLast) {
    struct Case {
        std::vector<std::string> pool;
        int entry;
    };
    const Case cases[] = {{{"3"}, 2}, {{"50", "3"}, 2}, {{"0", "2"}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pool.front());
        StartPlayer({SongTitled("Ay"), SongTitled("Bee"), SongTitled("Cee")});
        Form1& f = *form_;
        player_->user(2, 121);
        player_->command(40044); // entry 1 plays
        for (const std::string& v : c.pool)
            f.Model().RandomList.addItem(v);
        Press(key::Shuffle);
        Press(key::Next);
        EXPECT_TRUE(f.Model().RandomList.items().empty());
        EXPECT_EQ(PlayerEntry(), c.entry);
        EXPECT_EQ(player_->user(0, 104), 1);
        EXPECT_EQ(Title().rfind(std::to_string(c.entry + 1) + ". ", 0), 0u) << Title();
        const std::string named = c.entry == 2 ? "Cee" : "Bee";
        EXPECT_EQ(f.View().SongNP.caption().toStdString(), named);
        // The poll agrees with what the key showed.
        f.View().Update.setEnabled(true);
        ASSERT_TRUE(Spin([&] { return f.Model().OldTitle.text() == Title(); }, 2000));
        EXPECT_EQ(f.Model().PageStart(), c.entry);
        EXPECT_EQ(f.View().SongNP.caption().toStdString(), named);
        form_.reset();
        player_.reset();
    }
}

TEST_F(KeysTest, EmptyPlaylistTakesEveryKey) {
    StartPlayer({});
    Form1& f = *form_;
    const int all[] = {key::Call,     key::Vis,     key::Repeat, key::Pause, key::Prev,
                       key::Next,     key::Enter,   key::Up,     key::Down,  key::PrevPage,
                       key::NextPage, key::Right,   key::Left,   Qt::Key_0,  Qt::Key_9,
                       key::Call,     key::Shuffle, key::Next,   key::Prev,  key::Shuffle};
    for (int round = 0; round < 3; ++round)
        for (const int k : all) {
            Press(k);
            ASSERT_GE(f.Model().CurrentCard, 0);
            ASSERT_LE(f.Model().CurrentCard, 9);
        }
    Press(Qt::Key_Plus, Qt::KeypadModifier);
    Press(Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(f.Model().PlayList1.currentIndex(), -1);
    EXPECT_TRUE(win::IsWindow(player_->hwnd()));
    EXPECT_TRUE(f.isVisible());
    Press(key::Escape);
    EXPECT_FALSE(f.isVisible());
}

} // namespace
} // namespace kj::test
