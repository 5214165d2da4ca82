// Search and browse through the controller: keys typed on the search line, the letter grid,
// browse's levels, result pages and the card path they play through. A scripted player and a
// recording view; the songs are real files tagged by mutagen, in a real "library.db".
#include "jukebox/controller/Controller.h"
#include "platform/messages/PlayerMessageTable.h"
#include "tests/jukebox/controller/FinderLibrary.h"
#include "tests/jukebox/controller/RecordingView.h"
#include "tests/support/RecordingPlayerLink.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;
using browser::Command;
using Calls = std::vector<std::string>;
namespace pm = win::player;

namespace {

// Keys as a keyboard sends them.
constexpr int kSearch = 113, kBrowse = 114, kBack = 8, kEscape = 27, kEnter = 13, kUp = 38,
              kDown = 40, kLeft = 37, kRight = 39, kNextPage = 34, kSpace = 32;

int Letter(char c) {
    return std::toupper(static_cast<unsigned char>(c));
}

class FindTest : public ::testing::Test {
protected:
    // The songs encoded and tagged by mutagen once, and indexed into a real "library.db".
    static void SetUpTestSuite() { library_ = test::FinderLibrary::Make().release(); }
    static void TearDownTestSuite() {
        delete library_;
        library_ = nullptr;
    }
    void SetUp() override {
        if (!library_)
            GTEST_FAIL() << "ffmpeg and python3-mutagen are needed (scripts/setup.sh)";
        folder_ = fs::temp_directory_path() /
                  ("kj-find-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_ / "music");
    }
    void TearDown() override {
        control_.reset();
        fs::remove_all(folder_);
    }

    // The library above with the sample's keys: search F2, browse F3, back backspace, the
    // arrows, page down, enter, escape.
    void Make(const std::string& ini = {}, bool keys = true, bool index = true) {
        std::ofstream(folder_ / "jukebox.ini") << ini;
        view_ = {};
        auto link = std::make_unique<test::RecordingPlayerLink>();
        link->player.playlist = library_->playlist;
        link_ = link.get();
        control_ = std::make_unique<Controller>(view_, std::move(link), folder_, false);
        if (index)
            control_->UseCatalog(library_->catalog.get());
        Jukebox& m = control_->Model();
        m.UiUp = std::to_string(kUp), m.UiDown = std::to_string(kDown);
        m.UiLeft = std::to_string(kLeft), m.UiRight = std::to_string(kRight);
        m.UiNextpage = std::to_string(kNextPage), m.Jenter = std::to_string(kEnter);
        m.Jescape = std::to_string(kEscape), m.Callbutton = "74", m.Nextsong = "78";
        if (keys) {
            m.JSearch = std::to_string(kSearch), m.JBrowse = std::to_string(kBrowse);
            m.JBack = std::to_string(kBack);
        }
        m.ReadKeyMap();
        for (const std::string& song : link_->player.playlist)
            m.PlayList1.addItem(song);
        m.PlayList1.setCurrentIndex(0);
        m.OldTitle = link_->TitleNow();
        link_->calls.clear();
        view_.calls.clear();
    }
    void Key(int vk) {
        control_->KeyDown(vk, 0, false);
        control_->KeyUp(vk, 0);
    }
    void Type(const std::string& text) {
        for (char c : text)
            Key(c == ' ' ? kSpace : Letter(c));
    }
    std::string Title(int card) const { return view_.cards[std::size_t(card)].title.toStdString(); }
    std::string Line2(int card) const {
        return view_.cards[std::size_t(card)].artist.toStdString();
    }
    std::string Number(int card) const {
        return view_.cards[std::size_t(card)].number.toStdString();
    }
    const search::Finder& Finder() const { return control_->Finder(); }

    static inline test::FinderLibrary* library_ = nullptr;
    fs::path folder_;
    test::RecordingView view_;
    test::RecordingPlayerLink* link_ = nullptr;
    std::unique_ptr<Controller> control_;
};

TEST_F(FindTest, TypedLettersNarrowTheCardsAndEscapeReturnsToThePage) {
    Make();
    Key(kNextPage);
    Key(kDown);
    Key(kDown); // the library at entry 5, card 2
    Key(kSearch);
    EXPECT_EQ(view_.searchLine, "Search: _");
    EXPECT_EQ(view_.gridCursor, 0) << "the grid shows until a keyboard types";
    EXPECT_EQ(Title(0), "") << "nothing typed: no results";
    Type("bea");
    EXPECT_EQ(view_.gridCursor, -1) << "a keyboard's letter hides the grid";
    EXPECT_EQ(view_.searchLine, "Search: bea_");
    EXPECT_EQ(Finder().items().size(), 3u);
    Type(" rev");
    ASSERT_EQ(Finder().items().size(), 1u);
    EXPECT_EQ(Title(0), "Revolution");
    EXPECT_EQ(Line2(0), "The Beatles");
    EXPECT_EQ(Number(0), "* 28 *") << "its number in the playlist";
    EXPECT_EQ(Title(1), "");
    EXPECT_EQ(view_.selection, 0);
    // Letters the key map gives commands (N next song, J the call key) type on the line.
    EXPECT_TRUE(link_->Sent().empty());
    Key(kBack); // deletes a letter
    EXPECT_EQ(view_.searchLine, "Search: bea re_");

    Key(kEscape);
    EXPECT_FALSE(view_.closed);
    EXPECT_EQ(view_.searchLine, "");
    EXPECT_EQ(control_->Model().PageStart(), 5);
    EXPECT_EQ(view_.selection, 2);
    EXPECT_EQ(Title(2), "Filler 8") << "the library's own card";
    // The search key closes it too.
    Key(kSearch);
    Type("x");
    Key(kSearch);
    EXPECT_EQ(view_.searchLine, "");
    EXPECT_EQ(control_->Model().PageStart(), 5);
}

TEST_F(FindTest, EnterAndClickOnAResultPlayTheSongAsACardDoes) {
    for (const bool click : {false, true}) {
        Make();
        Key(kSearch);
        Type("venus");
        if (click)
            control_->ClickCard(0);
        else
            Key(kEnter);
        EXPECT_EQ(link_->Sent(), (Calls{"user 30 " + std::to_string(pm::kSetCurrent),
                                        "command " + std::to_string(pm::kPrevious)}))
            << click;
        EXPECT_EQ(link_->player.current, 29);
        EXPECT_EQ(view_.nowTitle, "Venus as a Boy");
        EXPECT_EQ(view_.covers.back(), link_->player.playlist[29]);
        EXPECT_EQ(Finder().level(), search::Level::Search) << "the results stay";
        // The poll takes it for no change of its own: the results stay on the cards.
        control_->PollTick();
        link_->AnswerPoll();
        EXPECT_EQ(Title(0), "Venus as a Boy");
    }
}

TEST_F(FindTest, WithQueueAResultWaitsAndShowsItsPlace) {
    Make("[Kestrivane]\nQueue=1\n");
    control_->SetUpVenue();
    Key(kSearch);
    Type("queen");
    Key(kEnter);
    EXPECT_TRUE(link_->Sent().empty()) << "a song plays: the request waits";
    EXPECT_EQ(Number(0), "* 31 * (1)");
    Key(kEscape);
    EXPECT_EQ(Title(0), "Filler 1");
}

TEST_F(FindTest, ResultsPageWithTheCardKeys) {
    Make();
    Key(kSearch);
    Type("fi");
    EXPECT_EQ(Finder().items().size(), 20u) << "two pages asked for at each key";
    EXPECT_EQ(Title(9), "Filler 10");
    Key(kNextPage);
    EXPECT_EQ(Title(0), "Filler 6");
    for (int i = 0; i < 5; ++i)
        Key(kNextPage);
    EXPECT_EQ(Title(0), "Filler 25") << "the last page starts at the last result";
    EXPECT_EQ(Finder().items().size(), 25u) << "the rest asked for as the page neared them";
    EXPECT_EQ(Title(1), "");
    Key(kRight); // the frame walks off the page's edge as on the library's page
    EXPECT_EQ(view_.selection, 5);
    control_->ClickCard(3);
    EXPECT_EQ(link_->Sent(), Calls{}) << "a card past the end plays nothing";
}

TEST_F(FindTest, BrowseGoesDownArtistsAlbumsSongsAndBackUp) {
    Make();
    control_->Model().CurrentCard = 4;
    Key(kBrowse);
    EXPECT_EQ(view_.searchLine, "Artists");
    // By sort name: "The" dropped, the accent folded.
    EXPECT_EQ(Title(0), "ABBA");
    EXPECT_EQ(Title(1), "Ann");
    EXPECT_EQ(Line2(1), "25 songs");
    EXPECT_EQ(Title(2), "The Beatles");
    EXPECT_EQ(Title(3), "Björk");
    EXPECT_EQ(Number(0), "");
    Key(kDown);
    Key(kDown);
    Key(kEnter);
    EXPECT_EQ(view_.searchLine, "Artists  >  The Beatles");
    EXPECT_EQ(Title(0), "Abbey Road");
    EXPECT_EQ(Line2(0), "1969 - 2 songs");
    EXPECT_EQ(Title(1), "Past Masters");
    control_->ClickCard(0);
    EXPECT_EQ(view_.searchLine, "Artists  >  The Beatles  >  Abbey Road");
    EXPECT_EQ(Title(0), "Come Together") << "in track order";
    EXPECT_EQ(Title(1), "Something");
    EXPECT_EQ(Number(1), "* 26 *");
    Key(kDown);
    Key(kEnter);
    EXPECT_EQ(link_->player.current, 25);
    Key(kBack);
    EXPECT_EQ(Title(0), "Abbey Road");
    Key(kBack);
    EXPECT_EQ(Title(2), "The Beatles");
    EXPECT_EQ(view_.selection, 2) << "back where it was";
    Key(kBack);
    EXPECT_EQ(view_.searchLine, "");
    EXPECT_EQ(Title(0), "Filler 1");
    EXPECT_EQ(view_.selection, 4);
}

TEST_F(FindTest, ALetterJumpsToTheFirstArtistWithIt) {
    Make();
    Key(kBrowse);
    Type("b");
    EXPECT_EQ(Title(0), "The Beatles") << "by its sort name";
    Type("c"); // none with C or later: the page stays
    EXPECT_EQ(Title(0), "The Beatles");
    Type("a");
    EXPECT_EQ(Title(0), "ABBA");
    // With the grid: the search key opens it among the artists, a letter jumps and it goes.
    Key(kSearch);
    ASSERT_EQ(view_.gridCursor, 0);
    Key(kUp); // round the column: 0
    Key(kUp); // N
    Key(kUp); // A
    Key(kRight);
    EXPECT_EQ(search::LetterGrid::KeyAt(view_.gridCursor), 'B');
    Key(kEnter);
    EXPECT_EQ(view_.gridCursor, -1);
    EXPECT_EQ(Title(0), "The Beatles");
    Key(kDown); // the arrows move the frame again
    EXPECT_EQ(view_.selection, 1);
}

TEST_F(FindTest, TheLetterGridTypesWithArrowsEnterAndTouch) {
    Make();
    Key(kSearch);
    ASSERT_EQ(view_.gridCursor, 0);
    Key(kRight); // B
    Key(kEnter);
    Key(kDown); // O
    Key(kEnter);
    EXPECT_EQ(view_.searchLine, "Search: bo_");
    control_->TouchGrid(1 * 13 + 11); // Y
    EXPECT_EQ(view_.searchLine, "Search: boy_");
    EXPECT_EQ(Title(0), "Venus as a Boy");
    control_->TouchGrid(2 * 13 + 11); // delete
    EXPECT_EQ(view_.searchLine, "Search: bo_");
    Key(kRight); // done
    Key(kRight); // round the row: 0
    EXPECT_EQ(search::LetterGrid::KeyAt(view_.gridCursor), '0');
    Key(kLeft);
    Key(kEnter); // done: the arrows move the frame again
    EXPECT_EQ(view_.gridCursor, -1);
    EXPECT_EQ(view_.searchLine, "Search: bo_");
    Key(kDown);
    EXPECT_EQ(view_.selection, 1);
    Key(kUp);
    Key(kEnter);
    EXPECT_EQ(link_->player.current, 29);
}

TEST_F(FindTest, WithoutTheKeysOrTheIndexNothingChanges) {
    Make({}, false);
    Key(kSearch);
    Key(kBrowse);
    Key(kBack);
    EXPECT_EQ(Finder().level(), search::Level::Library);
    Type("n"); // the next song's key
    EXPECT_EQ(link_->Sent(), Calls{"command " + std::to_string(pm::kNext)});

    Make({}, true, false);
    Key(kSearch);
    EXPECT_EQ(Finder().level(), search::Level::Library);
    EXPECT_EQ(control_->Status(), "Search needs the library index (Index=1)");
    EXPECT_EQ(Title(0), "Filler 1");
}

TEST_F(FindTest, ASongChangeWhileSearchingMovesNeitherTheResultsNorTheLibrarysPage) {
    Make();
    Key(kSearch);
    Type("fil");
    link_->player.current = 20;
    control_->PollTick();
    link_->AnswerPoll();
    EXPECT_EQ(view_.nowTitle, "Filler 21");
    EXPECT_EQ(Title(0), "Filler 1");
    Key(kEscape);
    EXPECT_EQ(control_->Model().PageStart(), 0);
    EXPECT_EQ(Title(0), "Filler 1");
}

// With "LetterGridHints" the grid dims the letters that would find nothing, its arrows pass
// over them, the cursor leaves a dimmed key for the nearest lit one, and a page key goes to the
// results.
TEST_F(FindTest, TheGridsHintsDimLettersThatFindNothingAndTheArrowsSkipThem) {
    Make("[Kestrivane]\nLetterGridHints=1\n");
    Key(kSearch);
    ASSERT_EQ(view_.gridCursor, 0);
    // The words' first letters: A B C D F H M P Q R S T V and the digits 1-9.
    EXPECT_EQ(view_.gridDimmed, "EGIJKLNOUWXYZ0");
    control_->TouchGrid(4); // E: dimmed, nothing typed
    EXPECT_EQ(view_.searchLine, "Search: _");
    for (int i = 0; i < 4; ++i)
        Key(kRight); // B C D, E passed over
    EXPECT_EQ(search::LetterGrid::KeyAt(view_.gridCursor), 'F');
    Key(kEnter);
    // Only "filler" and "fills" start so: I is the one letter lit, and the cursor is on it.
    EXPECT_EQ(search::LetterGrid::KeyAt(view_.gridCursor), 'I');
    Key(kEnter);
    Key(kEnter);
    Key(kEnter);
    EXPECT_EQ(view_.searchLine, "Search: fill_");
    EXPECT_EQ(search::LetterGrid::KeyAt(view_.gridCursor), 'E') << "E and S are lit";
    Key(kDown); // the next row with a lit key: S
    EXPECT_EQ(search::LetterGrid::KeyAt(view_.gridCursor), 'S');
    Key(kDown); // the bottom row: space, delete, done
    EXPECT_EQ(search::LetterGrid::KeyAt(view_.gridCursor), ' ');
    Key(kEnter);
    // After a space: the first letters of the other words of the fillers' songs.
    EXPECT_EQ(view_.searchLine, "Search: fill _");
    const std::string dimmed = view_.gridDimmed;
    for (const char lit : {'A', 'F', '1', '2', '9'})
        EXPECT_EQ(dimmed.find(lit), std::string::npos) << lit;
    for (const char dim : {'B', 'V', 'Q', '0'})
        EXPECT_NE(dimmed.find(dim), std::string::npos) << dim;
    // A page key goes from the grid to the results, which stay on their first page.
    Key(kNextPage);
    EXPECT_EQ(view_.gridCursor, -1);
    EXPECT_EQ(Title(0), "Filler 1");
    Key(kDown);
    EXPECT_EQ(view_.selection, 1);
    Key(kEnter);
    EXPECT_EQ(link_->player.current, 1);
}

TEST(LikeliestNext, IsTheKeyMostListedSongsContinueTheTypedWordWith) {
    const auto item = [](std::string title, std::string artist) {
        search::Item i;
        i.title = std::move(title), i.artist = std::move(artist);
        return i;
    };
    const std::vector<search::Item> listed{item("Home Run", "Hollow Men"), item("Homeward", "Ann"),
                                           item("Home", "Honey"), item("Horse", "Ann")};
    const struct {
        const char* typed;
        char next;
    } cases[] = {
        {"ho", 'm'},    // three songs, a song counted once for its "home" and "homeward"
        {"HOME", ' '},  // two hold the word whole, one goes on with "w"
        {"home ", 'h'}, // a new word: hollow, honey, horse; "home..." itself is none
        {"run ", 'h'},  {"zz", '\0'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(search::LikeliestNext(listed, c.typed), c.next) << c.typed;
    EXPECT_EQ(search::LikeliestNext({}, "ho"), '\0');
}

// A random song at a song's end (shuffle on) is a song change like any other: the results stay,
// and so does the library's page underneath.
TEST_F(FindTest, ARandomSongAtASongsEndMovesNeitherTheResultsNorTheLibrarysPage) {
    for (const search::Level level : {search::Level::Search, search::Level::Artists}) {
        Make();
        control_->Model().Shuffle = kTrue;
        Key(kNextPage); // the library at entry 5
        Key(level == search::Level::Search ? kSearch : kBrowse);
        if (level == search::Level::Search)
            Type("fil");
        Key(kDown);
        const std::string first = Title(0);
        link_->player.lengthSeconds = 3;
        link_->player.positionMs = 2900; // its end is coming: a random song follows
        control_->PollTick();
        link_->AnswerPoll();
        ASSERT_FALSE(link_->Sent().empty()) << "a random song plays";
        EXPECT_EQ(Title(0), first) << int(level);
        EXPECT_EQ(view_.selection, 1);
        EXPECT_EQ(Finder().page().card, 1);
        Key(kEscape);
        EXPECT_EQ(control_->Model().PageStart(), 5) << int(level);
        EXPECT_EQ(Title(0), "Filler 6");
    }
}

} // namespace
