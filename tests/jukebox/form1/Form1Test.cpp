// The window built offscreen on a 1024 x 768 screen, with pictures and settings of the test's own.
#include "jukebox/Form1.h"

#include "jukebox/core/SettingValues.h"
#include "tests/support/OffscreenApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;

namespace {

const QColor kBackground(20, 40, 160), kNpTag(30, 150, 60), kTag(230, 140, 20),
    kSlider(200, 0, 200);

class Form1Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The process id in the folder name keeps runs that share the temporary directory from
        // writing into each other's folders.
        root_ = fs::temp_directory_path() / ("kj-form1-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        app_ = kj::test::OffscreenApp(root_, "form1_test");
    }
    static void TearDownTestSuite() {
        // The application is destroyed before the folder it was given is removed.
        app_.reset();
        fs::remove_all(root_);
    }

    void SetUp() override {
        // Each test gets a folder named after itself, so the pictures and the jukebox.ini written
        // by one test never reach another test's window.
        folder_ = root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(folder_);
        // The picture is 640 x 480 while the window is 1024 x 768, yet
        // PicturesAreDrawnBehindTheCards expects its colour at (1015, 200), beyond the picture's
        // own size.
        Solid("background.jpg", kBackground, {640, 480});
        Solid("nptag.jpg", kNpTag, {400, 80});
        Solid("tag.jpg", kTag, {300, 90});
        Solid("slider.jpg", kSlider, {20, 120});
    }

    // A JPEG quality of 95 keeps the decoded pixels close to the fill colour, within the 12 per
    // channel that Near allows.
    void Solid(const char* name, QColor colour, QSize size) const {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString((folder_ / name).string()), nullptr, 95));
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // Make reads it. Writing replaces any earlier content.
    void Settings(const std::string& text) const { std::ofstream(folder_ / "jukebox.ini") << text; }

    // processEvents lets the events queued by show run before a test reads geometry or grabs
    // pixels.
    std::unique_ptr<Form1> Make() const {
        auto form = std::make_unique<Form1>(Form1Options{folder_, folder_, false});
        form->show();
        QApplication::processEvents();
        return form;
    }

    static std::unique_ptr<QApplication> app_;
    static fs::path root_;
    fs::path folder_;
};
std::unique_ptr<QApplication> Form1Test::app_;
fs::path Form1Test::root_;

// Each channel is compared on its own. For example, (28, 35, 170) against kBackground (20, 40,
// 160) differs by 8, 5 and 10, all within 12, so it is near.
bool Near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// The expected rectangles go through the same SnapToPixels as the window's fractional layout, so
// EXPECT_EQ compares whole pixels rounded alike.
QRect Pixels(double left, double top, double width, double height) {
    return SnapToPixels({left, top, width, height});
}

TEST_F(Form1Test, ElementsLandWhereTheLayoutPutsThem) {
    const auto form = Make();
    EXPECT_EQ(form->geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(form->windowTitle(), "Kestrivane Jukebox v 1.0");
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);

    // LH depends on the font, so only its range is checked; the label heights below use it.
    const double LH = form->View().trasher.height();
    EXPECT_GT(LH, 10);
    EXPECT_LT(LH, 40);
    // 153.6 is 0.15 of 1024 and 358.4 is 0.35. Cards 0 to 4 stack 102.4 apart from 256, so card
    // 4's top is 256 + 4 × 102.4 = 665.6. Cards 5 to 9 repeat this at x = 512.
    EXPECT_EQ(form->View().SongCard[0].geometry(), Pixels(153.6, 256, 358.4, 102.4));
    EXPECT_EQ(form->View().SongCard[4].geometry(), Pixels(153.6, 665.6, 358.4, 102.4));
    EXPECT_EQ(form->View().SongCard[5].geometry(), Pixels(512, 256, 358.4, 102.4));
    EXPECT_EQ(form->View().SongCard[9].geometry(), Pixels(512, 665.6, 358.4, 102.4));
    // Card 6 is the second card of the right column, with its top at 256 + 102.4 = 358.4. Its
    // title sits 10.24 lower (0.01 of 1024) and its artist 61.44 lower (0.06 of 1024).
    EXPECT_EQ(form->View().lblSong[6].geometry(), Pixels(512, 358.4 + 10.24, 358.4, LH));
    EXPECT_EQ(form->View().lblArtist[6].geometry(), Pixels(512, 358.4 + 61.44, 358.4, LH));
    EXPECT_NEAR(form->View().lblSong[0].fontSize(), 13.65, 0.01);
    EXPECT_TRUE(form->View().lblSong[0].bold());
    EXPECT_NEAR(form->View().lblTagNum[0].fontSize(), 16.38, 0.01);
    EXPECT_EQ(form->View().SongNP.geometry(), Pixels(172.8, 12.8, 678.4, 51.2));
    EXPECT_EQ(form->View().ArtistNP.geometry(), Pixels(172.8, 64, 678.4, 51.2));
    EXPECT_NEAR(form->View().SongNP.fontSize(), 25.6, 0.01);
    EXPECT_NEAR(form->View().lblBitRate.left(), 189.44, 1e-9);
    EXPECT_NEAR(form->View().lblBitRate.width(), 304.64, 1e-9);
    EXPECT_NEAR(form->View().lblBitRate.fontSize(), 22.14, 0.01);
    EXPECT_NEAR(form->View().lblStatus.left(), 547.84, 1e-9);
    EXPECT_NEAR(form->View().AlbumCover.width(), 100.53, 0.01);
    EXPECT_NEAR(form->View().picleft.left(), 18.43, 0.01);
    EXPECT_NEAR(form->View().picleft.width(), 118.27, 0.01);
    // 1024 − 118.272 − 18.432 = 887.296, so picright's right margin equals picleft's left margin.
    EXPECT_NEAR(form->View().picright.left(), 1024 - 118.272 - 18.432, 1e-9);

    // The slider stands full height on its baseline, the frame sits on card 0.
    EXPECT_NEAR(form->View().shpvolume.rect().bottom(), form->ScreenLayout().volBaseline, 1e-9);
    // At the starting level of 255 the slider is full height. With LH = 20 that is 256 − 128 − 10
    // = 118.
    EXPECT_NEAR(form->View().shpvolume.height(), 256 - 128 - 0.5 * LH, 1e-9);
    EXPECT_EQ(form->Model().Volumelevel.number(), 255);
    EXPECT_EQ(form->View().shpCursor.geometry(), form->View().SongCard[0].geometry());
    EXPECT_EQ(form->Model().CurrentCard, 0);

    // Visible and hidden as created.
    EXPECT_TRUE(form->View().shpCursor.isVisible());
    EXPECT_TRUE(form->View().BorderNP.isVisible());
    EXPECT_TRUE(form->View().picleft.isVisible());
    EXPECT_FALSE(form->View().SongCard[3].isVisible());
    EXPECT_FALSE(form->View().Border[3].isVisible());
    EXPECT_FALSE(form->View().BigBorder.isVisible());
    EXPECT_FALSE(form->View().NowPlaying.isVisible());
    EXPECT_FALSE(form->View().trasher.isVisible());
    EXPECT_EQ(form->View().SongNP.caption(), "Booting Up");
    EXPECT_EQ(form->View().ArtistNP.caption(), "Please Be Patient....");
}

TEST_F(Form1Test, PicturesAreDrawnBehindTheCards) {
    const auto form = Make();
    // grab renders the window into a pixmap, so pixels can be sampled on the offscreen platform.
    const QImage shot = form->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(1024, 768));
    EXPECT_TRUE(Near(shot.pixelColor(5, 5), kBackground));
    EXPECT_TRUE(Near(shot.pixelColor(1015, 200), kBackground));
    EXPECT_TRUE(Near(shot.pixelColor(158, 120), kNpTag));
    for (int i = 0; i < kCardCount; ++i) {
        const QRect card = form->View().SongCard[i].geometry();
        // A point 12 right of and 10 above the card's bottom-left corner must fall on the tag
        // picture for every one of the cards.
        EXPECT_TRUE(Near(shot.pixelColor(card.left() + 12, card.bottom() - 10), kTag))
            << "card " << i;
        // The title's text lies over the tag picture.
        const QRect title = form->View().lblSong[i].geometry();
        // This counts the title's pixels that differ from the tag colour by more than 40 on any
        // channel. More than 50 such pixels means the text was painted over the picture, not
        // hidden under it.
        int text = 0;
        for (int x = title.left(); x <= title.right(); ++x)
            for (int y = title.top(); y <= title.bottom(); ++y)
                text += !Near(shot.pixelColor(x, y), kTag, 40);
        EXPECT_GT(text, 50) << "card " << i;
    }
    const QRect slider = form->View().shpvolume.geometry();
    EXPECT_TRUE(Near(shot.pixelColor(slider.center()), kSlider));
    // picleft's centre is compared exactly, not with Near.
    EXPECT_EQ(shot.pixelColor(form->View().picleft.geometry().center()), QColor(Qt::black));
}

// The window is still built with nptag.jpg absent and tag.jpg holding text. Both spots then show
// the background colour.
TEST_F(Form1Test, MissingOrBrokenPicturesAreLeftOut) {
    fs::remove(folder_ / "nptag.jpg");
    std::ofstream(folder_ / "tag.jpg") << "not a picture";
    const auto form = Make();
    const QImage shot = form->grab().toImage();
    EXPECT_TRUE(Near(shot.pixelColor(5, 5), kBackground));
    EXPECT_TRUE(Near(shot.pixelColor(158, 120), kBackground));
    const QRect card = form->View().SongCard[2].geometry();
    EXPECT_TRUE(Near(shot.pixelColor(card.left() + 12, card.bottom() - 10), kBackground));
}

TEST_F(Form1Test, LookComesFromTheSettings) {
    // Colours are decimal RGB integers: 65280 is 0x00FF00, 16711680 is 0xFF0000 and 255 is
    // 0x0000FF. The case also includes an unreadable and an empty colour.
    Settings("[colors and fonts]\n"
             "cursor color=65280\n"
             "lines color=not a colour\n"
             "songcard font=URW Gothic\n"
             "songcard color=16711680\n"
             "nowplaying color=255\n"
             "nowplaying font=DejaVu Sans\n"
             "status color=\n"
             "status font=DejaVu Serif\n"
             "[Visualizations]\n"
             "Speed=4.5\n"
             "[Kestrivane]\n"
             "SuperRandom=1\n");
    const auto form = Make();
    EXPECT_EQ(form->View().shpCursor.borderColor(), 65280u);
    // "lines color" cannot be read as a number, and BorderNP is expected to fall back to kRed.
    EXPECT_EQ(form->View().BorderNP.borderColor(), kRed);
    for (int i = 0; i < kCardCount; ++i) {
        EXPECT_EQ(form->View().lblSong[i].fontName(), "URW Gothic");
        EXPECT_EQ(form->View().lblTagNum[i].fontName(), "URW Gothic");
        EXPECT_EQ(form->View().lblArtist[i].foreColor(), 16711680u);
    }
    EXPECT_EQ(form->View().SongNP.foreColor(), 255u);
    EXPECT_EQ(form->View().ArtistNP.fontName(), "DejaVu Sans");
    EXPECT_EQ(form->View().lblstatus2.fontName(), "DejaVu Serif");
    // An empty "status color" leaves the foreground a newly made Label has.
    EXPECT_EQ(form->View().lblStatus.foreColor(), Label(nullptr, "fresh").foreColor());
    EXPECT_EQ(form->Visualizer().State().xSpeed, 4.5);
    // A speed of 4.5 is expected to give a count of 4.
    EXPECT_EQ(form->Visualizer().State().xCount, 4);
    EXPECT_EQ(form->Visualizer().State().xColor, kDefaultNumberOfColors)
        << "an absent key reads as a path";
    EXPECT_EQ(form->Model().SRandom, kTrue);
}

// Each timer keeps the interval it was asked for, but runs at no less than 16 ms. So 3 becomes 16,
// 1 becomes 16, and 500 stays 500.
TEST_F(Form1Test, TimersAsCreated) {
    const auto form = Make();
    struct Case {
        Timer* timer;
        int interval;
    } cases[] = {{&form->View().timstart, 3},
                 {&form->View().Update, 1},
                 {&form->View().timKillStatus, 500},
                 {&form->View().timKillcursor, 500},
                 {&form->View().Timer1, 1},
                 {&form->View().Timer2, 1},
                 {&form->View().TL, 1},
                 {&form->View().TR, 1},
                 {&form->View().timbubcheck, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timer->objectName().toStdString());
        EXPECT_EQ(c.timer->requestedInterval(), c.interval);
        EXPECT_EQ(c.timer->interval(), std::max(c.interval, 16));
        EXPECT_FALSE(c.timer->enabled()); // no start-up in a test
    }
}

TEST_F(Form1Test, StatusMessageVanishesAfterHalfASecond) {
    const auto form = Make();
    form->View().lblstatus2.setCaption("Shuffle On");
    form->View().timKillStatus.setEnabled(true);
    QElapsedTimer clock;
    clock.start();
    // The loop waits in 50 ms slices, for at most 3 s, until timKillStatus switches itself off.
    // The check after it allows 50 ms of slack under the 500 ms interval.
    while (form->View().timKillStatus.enabled() && clock.elapsed() < 3000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_GE(clock.elapsed(), 450);
    EXPECT_EQ(form->View().lblstatus2.caption(), "");
    EXPECT_FALSE(form->View().timKillStatus.enabled());
}

TEST_F(Form1Test, MoveCursorTakesTheCardsCorner) {
    const auto form = Make();
    form->MoveCursor(7);
    EXPECT_EQ(form->View().shpCursor.geometry(), form->View().SongCard[7].geometry());
    // Index 10 is one past the last card, and the cursor stays on card 7.
    form->MoveCursor(10);
    EXPECT_EQ(form->View().shpCursor.geometry(), form->View().SongCard[7].geometry());
}

TEST_F(Form1Test, VolumeSliderKeepsItsBaseline) {
    const auto form = Make();
    const double baseline = form->ScreenLayout().volBaseline;
    // The cases are a number, a fraction, a numeric string and a non-numeric string. Whatever the
    // height, the bottom edge must stay on volBaseline.
    for (Dynamic volume : {Dynamic(0.0), Dynamic(127.5), Dynamic(std::string("252.45")),
                           Dynamic(std::string("loud"))}) {
        form->Model().Volumelevel = volume;
        form->PlaceVolumeSlider();
        EXPECT_NEAR(form->View().shpvolume.rect().bottom(), baseline, 1e-9) << volume.text();
    }
    form->Model().Volumelevel = 0.0;
    form->PlaceVolumeSlider();
    // A level of 0 leaves a slider of zero height.
    EXPECT_EQ(form->View().shpvolume.height(), 0);
}

// A window that records the keys its own handlers see.
class KeyRecorder : public Form1 {
public:
    using Form1::Form1;
    // These record the keys in arrival order. They replace Form1's handlers, so the keys reach no
    // jukebox logic.
    std::vector<int> pressed, released;

protected:
    void keyPressEvent(QKeyEvent* e) override { pressed.push_back(e->key()); }
    void keyReleaseEvent(QKeyEvent* e) override { released.push_back(e->key()); }
};

TEST_F(Form1Test, KeysOfEveryElementReachTheWindowFirst) {
    KeyRecorder form(Form1Options{folder_, folder_, false});
    form.show();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    // The events go to a child label and to picleft, not to the window, yet both must land in the
    // window's handlers in the order sent.
    QApplication::sendEvent(&form.View().lblSong[3], &down);
    QApplication::sendEvent(&form.View().picleft, &up);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_EQ(form.pressed, (std::vector<int>{Qt::Key_Up, Qt::Key_Return}));
    EXPECT_EQ(form.released, std::vector<int>{Qt::Key_Up});
}

TEST_F(Form1Test, ClicksOnACardsTextNameTheCard) {
    const auto form = Make();
    std::vector<int> clicked;
    // The lambda captures clicked by reference. It is only called during the sendEvent calls
    // below, while clicked still exists.
    QObject::connect(form.get(), &Form1::CardClicked, [&](int i) { clicked.push_back(i); });
    for (Label* l :
         {&form->View().lblArtist[6], &form->View().lblTagNum[2], &form->View().lblSong[9]}) {
        // (5, 5) is local to the label. A press and a release on the artist, tag-number or title
        // label should each emit one CardClicked with that card's index.
        const QPointF at(5, 5);
        QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, {}, {});
        QApplication::sendEvent(l, &press);
        QApplication::sendEvent(l, &release);
    }
    EXPECT_EQ(clicked, (std::vector<int>{6, 2, 9}));
}

TEST_F(Form1Test, SettingsPassThroughTheProgramFolder) {
    const auto form = Make();
    // The path points into the program folder even when the test wrote no jukebox.ini.
    EXPECT_EQ(form->Control().SettingsPath(), folder_ / "jukebox.ini");
    // An absent key reads as the settings file's own path.
    EXPECT_EQ(form->Control().Settings().winampPath, (folder_ / "jukebox.ini").string() + "/");
    EXPECT_EQ(form->Control().Session().SettingsPath(), folder_ / "jukebox.ini");
    // The fourth of the saved values comes back as shuffle.
    EXPECT_TRUE(form->Control().Session().SaveState({"", "255", "0", "1"}));
    EXPECT_EQ(form->Control().Session().ReadState().shuffle, "1");
}

// The settings are read once, when the window is made: an edit of the file while the jukebox
// runs changes nothing until the next start (the state keys, which the shutdown writes, are
// read at the boot).
TEST_F(Form1Test, SettingsAreReadOnceWhenTheWindowIsMade) {
    Settings("[Kestrivane]\nCredits=1\nSongsPerCoin=3\n");
    std::ofstream(folder_ / "credits.txt") << "2\n";
    const auto form = Make();
    // The file is rewritten without the keys after the window exists. SetUpVenue must still see
    // Credits=1 and SongsPerCoin=3 as read at Make, and 2 credits from credits.txt.
    Settings("[Kestrivane]\n");
    form->Control().SetUpVenue();
    EXPECT_TRUE(form->Model().venue.Settings().credits);
    EXPECT_EQ(form->Model().venue.Settings().songsPerCoin, 3);
    EXPECT_EQ(form->Model().venue.Credits(), 2);
}

} // namespace
