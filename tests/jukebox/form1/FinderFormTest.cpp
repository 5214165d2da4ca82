// Search and browse on the real window offscreen, keys sent as a keyboard sends them: the search
// line and the letter grid over the screen, browse's levels and result pages on the cards. The
// songs are real files tagged by mutagen in a real "library.db".
#include "jukebox/Form1.h"
#include "jukebox/core/elements/Element.h"
#include "tests/jukebox/controller/FinderLibrary.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/RecordingPlayerLink.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;

namespace {

class FinderFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = fs::temp_directory_path() / ("kj-finder-form-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        app_ = kj::test::OffscreenApp(root_, "finder_form_test");
        library_ = test::FinderLibrary::Make().release();
    }
    static void TearDownTestSuite() {
        delete library_;
        app_.reset();
        fs::remove_all(root_);
    }

    // The window with the sample's keys (search F2, browse F3, back Backspace), the library's
    // playlist on its page.
    std::unique_ptr<Form1> Make() {
        if (!library_)
            return nullptr;
        const fs::path folder =
            root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder);
        std::ofstream(folder / "jukebox.ini") << "[Kestrivane]\nElideText=1\n";
        Form1Options options{folder, folder, false};
        options.player = std::make_unique<test::RecordingPlayerLink>();
        auto form = std::make_unique<Form1>(std::move(options));
        Jukebox& m = form->Model();
        m.UiUp = "38", m.UiDown = "40", m.UiLeft = "37", m.UiRight = "39", m.UiNextpage = "34";
        m.Jenter = "13", m.Jescape = "27", m.JSearch = "113", m.JBrowse = "114", m.JBack = "8";
        m.ReadKeyMap();
        form->Control().UseCatalog(library_->catalog.get());
        for (const std::string& song : library_->playlist)
            m.PlayList1.addItem(song);
        m.PlayList1.setCurrentIndex(0);
        form->show();
        QApplication::processEvents();
        return form;
    }
    static void Key(Form1& form, Qt::Key key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(&form, &press);
        QApplication::sendEvent(&form, &release);
    }
    static void Type(Form1& form, const std::string& text) {
        for (char c : text)
            Key(form, c == ' ' ? Qt::Key_Space : Qt::Key(Qt::Key_A + (std::toupper(c) - 'A')),
                QString(QChar(c)));
    }
    static std::string Song(const Form1& form, int card) {
        return form.View().lblSong[std::size_t(card)].caption().toStdString();
    }

    static inline std::unique_ptr<QApplication> app_;
    static inline fs::path root_;
    static inline test::FinderLibrary* library_ = nullptr;
};

TEST_F(FinderFormTest, SearchLineAndGridShowOverTheScreenAndResultsPageOnTheCards) {
    const auto form = Make();
    ASSERT_TRUE(form) << "ffmpeg and python3-mutagen are needed (scripts/setup.sh)";
    const Screen& s = form->View();
    EXPECT_FALSE(form->SearchLine().isVisible());
    Key(*form, Qt::Key_F2);
    ASSERT_TRUE(form->SearchLine().isVisible());
    EXPECT_EQ(form->SearchLine().line(), "Search: _");
    ASSERT_TRUE(form->LetterGrid().isVisible());
    // Neither hides a card: the results show there.
    for (const QWidget* w : {static_cast<const QWidget*>(&form->SearchLine()),
                             static_cast<const QWidget*>(&form->LetterGrid())})
        for (int i = 0; i < kCardCount; ++i)
            EXPECT_FALSE(w->geometry().intersects(s.SongCard[std::size_t(i)].geometry()));
    // The volume slider stays in view beside the search line, at any volume.
    const QRect slider = SnapToPixels(form->ScreenLayout().slider);
    EXPECT_FALSE(form->SearchLine().geometry().intersects(slider));
    EXPECT_GT(form->SearchLine().width(), slider.width() * 3) << "room for the typed words";

    // A touch on the grid's "F", then "I" by the arrows and enter.
    const QPointF at = form->LetterGrid().cell(5).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, form->LetterGrid().mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(const_cast<search::LetterGridView*>(&form->LetterGrid()), &press);
    EXPECT_EQ(form->SearchLine().line(), "Search: f_");
    for (int i = 0; i < 3; ++i)
        Key(*form, Qt::Key_Right);
    EXPECT_EQ(form->LetterGrid().cursor(), 8);
    Key(*form, Qt::Key_Return);
    EXPECT_EQ(form->SearchLine().line(), "Search: fi_");
    EXPECT_EQ(Song(*form, 0), "Filler 1");
    EXPECT_EQ(Song(*form, 9), "Filler 10");
    EXPECT_EQ(s.lblTagNum[0].caption(), "* 1 *");

    // A keyboard's letter hides the grid; the page keys page the results.
    Type(*form, "l");
    EXPECT_FALSE(form->LetterGrid().isVisible());
    Key(*form, Qt::Key_PageDown);
    EXPECT_EQ(Song(*form, 0), "Filler 6");
    // The screen shows the typed line.
    QApplication::processEvents();
    const QImage shot = form->grab(form->SearchLine().geometry()).toImage();
    int ink = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            ink += qGray(shot.pixel(x, y)) < 80;
    EXPECT_GT(ink, 50);

    Key(*form, Qt::Key_Escape);
    EXPECT_FALSE(form->SearchLine().isVisible());
    EXPECT_EQ(Song(*form, 0), "Filler 1");
    EXPECT_FALSE(form->Control().ShutDown()) << "escape closed the search, not the jukebox";
}

// A typed text longer than the line: its end, where the guest types, stays in view.
TEST_F(FinderFormTest, ALongTypedTextShowsItsEnd) {
    const auto form = Make();
    ASSERT_TRUE(form) << "ffmpeg and python3-mutagen are needed (scripts/setup.sh)";
    Key(*form, Qt::Key_F2);
    const std::string typed = "abbey road come together something here comes the sun because "
                              "you never give me your money sun king mean mr mustard xyz";
    Type(*form, typed);
    const search::SearchLineView& line = form->SearchLine();
    ASSERT_EQ(line.line().toStdString(), "Search: " + typed + "_");
    // What is drawn ends with the last keys and fits the line.
    const QString shown = line.shown();
    EXPECT_TRUE(shown.startsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(" xyz_")) << shown.toStdString();
    EXPECT_LT(shown.size(), line.line().size());
    EXPECT_LE(QFontMetricsF(line.font()).horizontalAdvance(shown), line.width());
    // The screen shows just that: the same pixels as the shown part on a line of its own.
    QApplication::processEvents();
    const QImage shot = form->grab(line.geometry()).toImage();
    auto& view = const_cast<search::SearchLineView&>(line);
    view.showLine(shown);
    EXPECT_EQ(view.shown(), shown) << "it fits whole";
    QApplication::processEvents();
    EXPECT_EQ(form->grab(line.geometry()).toImage(), shot);
}

TEST_F(FinderFormTest, BrowseLevelsShowOnTheCardsAndBackGoesUp) {
    const auto form = Make();
    ASSERT_TRUE(form) << "ffmpeg and python3-mutagen are needed (scripts/setup.sh)";
    const Screen& s = form->View();
    Key(*form, Qt::Key_F3);
    EXPECT_EQ(form->SearchLine().line(), "Artists");
    EXPECT_FALSE(form->LetterGrid().isVisible());
    EXPECT_EQ(Song(*form, 1), "Ann");
    EXPECT_EQ(s.lblArtist[1].caption(), "25 songs");
    Type(*form, "b");
    EXPECT_EQ(Song(*form, 0), "The Beatles");
    Key(*form, Qt::Key_Return);
    EXPECT_EQ(form->SearchLine().line(), "Artists  >  The Beatles");
    EXPECT_EQ(Song(*form, 0), "Abbey Road");
    // A click on the album's card opens it, as enter does.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, {});
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        {}, {});
    Label& title = form->View().lblSong[0];
    QApplication::sendEvent(&title, &press);
    QApplication::sendEvent(&title, &release);
    EXPECT_EQ(Song(*form, 0), "Come Together");
    EXPECT_EQ(Song(*form, 1), "Something");
    EXPECT_EQ(s.lblTagNum[1].caption(), "* 26 *");
    Key(*form, Qt::Key_Backspace);
    Key(*form, Qt::Key_Backspace);
    EXPECT_EQ(Song(*form, 0), "The Beatles");
    Key(*form, Qt::Key_F3);
    EXPECT_FALSE(form->SearchLine().isVisible());
    EXPECT_EQ(Song(*form, 0), "Filler 1");
}

} // namespace
