// The song browser in the window, offscreen on a 1024 x 768 screen: the page rebuild, the covers,
// and clicks and enter that play a card through a scripted player behind the player link.
#include "jukebox/Form1.h"
#include "platform/messages/PlayerMessageTable.h"
#include "tests/support/ModernSongs.h"
#include "tests/support/OffscreenApp.h"
#include "tests/support/PlayerProcess.h"
#include "tests/support/RecordingPlayerLink.h"
#include "tests/support/TagFiles.h"
#include "tests/support/TempTree.h"
#include "tests/support/TestMedia.h"

#include <QApplication>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace kj;
using test::tagBlock;

namespace {

// Fixture for the song browser. One offscreen QApplication is shared by the whole suite, and each
// test gets a new temporary tree and a shown Form1 rooted at that tree.
class BrowserForm : public ::testing::Test {
protected:
    // The application lives in a static member and is created once per suite, because Qt allows
    // only one application object per process. The screen folder is a function-local static, so it
    // outlives every test.
    static void SetUpTestSuite() {
        static test::TempTree screenFolder;
        app_ = kj::test::OffscreenApp(screenFolder.root(), "browser_form1_test");
    }
    // Releases the application after the suite's last test instead of leaving it to static
    // destruction.
    static void TearDownTestSuite() { app_.reset(); }

    // Each test starts from a new Form1 over its own tree. processEvents lets pending events from
    // show() be handled before the test reads the view.
    void SetUp() override {
        form = std::make_unique<Form1>(Form1Options{tree.root(), tree.root(), false});
        form->show();
        QApplication::processEvents();
    }

    // A song file: made-up audio bytes and an ID3v1 tag.
    std::string Tagged(const std::string& name, std::string_view title, std::string_view artist,
                       std::string_view album = {}) const {
        // Returns the path that tree.file gives back, ready to go into PlayList1. The album
        // defaults to empty, so the tag then carries no album name.
        return tree.file("music/" + name, test::audio(400) + tagBlock(title, artist, album));
    }
    // Replaces PlayList1's entries and then sets the index that the tests treat as the entry shown
    // on card 0. The tests read the cards right after this returns, without processing events, so
    // the page must be rebuilt directly from these list changes.
    void Playlist(const std::vector<std::string>& paths, int pageStart = 0) {
        form->Model().PlayList1.clear();
        for (const std::string& p : paths)
            form->Model().PlayList1.addItem(p);
        form->Model().PlayList1.setCurrentIndex(pageStart);
    }
    // Waits until the covers asked for last are shown (they are decoded off the window's thread).
    bool CoversShown() const {
        // Polls for up to 5000 ms and pumps the event loop on each try, so results from the
        // decoding thread can reach the window. Returns false if the covers are still pending when
        // time runs out.
        return test::WaitUntil(
            [&] {
                QApplication::processEvents();
                return !form->CoversPending();
            },
            5000);
    }
    // Captions of every number label in card order, so a test can index the page by card.
    std::vector<QString> Numbers() const {
        std::vector<QString> numbers;
        for (const Label& l : form->View().lblTagNum)
            numbers.push_back(l.caption());
        return numbers;
    }
    // A card counts as blank only if title, artist and number are all empty. An empty card still
    // shows its number, so it is not blank.
    bool Blank(int i) const {
        return form->View().lblSong[i].caption().isEmpty() &&
               form->View().lblArtist[i].caption().isEmpty() &&
               form->View().lblTagNum[i].caption().isEmpty();
    }

    // Declared inline static, so this line also defines the shared application pointer.
    static inline std::unique_ptr<QApplication> app_;
    test::TempTree tree;
    std::unique_ptr<Form1> form;
};

TEST_F(BrowserForm, PageShowsEntriesFromThePageStartAndBlanksPastTheEnd) {
    const std::string a = Tagged("a.mp3", "Alpha", "Ann");
    // An untagged file named "Artist - Title". The name is split at the dash and the spaces beside
    // it are kept, which gives " Beta" and "Bob ".
    const std::string b = tree.file("music/Bob - Beta.wav", "RIFF");
    // Only a path: no file is created, so this entry has nothing to read.
    const std::string gone = tree.path("music/Cid - Gone.mp3");
    // Puts the selection and the frame on card 7 first, so the test can show that filling the page
    // leaves both alone.
    form->Model().CurrentCard = 7;
    form->MoveCursor(7);
    const QRect frame = form->View().shpCursor.geometry();

    Playlist({a, b, gone});
    // Numbers are the 1-based entry numbers inside "* n *", so entry 0 on card 0 shows "* 1 *".
    EXPECT_EQ(form->View().lblTagNum[0].caption(), "* 1 *");
    EXPECT_EQ(form->View().lblSong[0].caption(), "Alpha");
    EXPECT_EQ(form->View().lblArtist[0].caption(), "Ann");
    EXPECT_EQ(form->View().lblTagNum[1].caption(), "* 2 *");
    EXPECT_EQ(form->View().lblSong[1].caption(), " Beta");
    EXPECT_EQ(form->View().lblArtist[1].caption(), "Bob ");
    EXPECT_EQ(form->View().lblTagNum[2].caption(), "* 3 *"); // the number only: an empty card
    // CardIsEmpty marks the missing file. The readable file on card 1 is not empty.
    EXPECT_TRUE(form->Model().CardIsEmpty(2));
    EXPECT_FALSE(form->Model().CardIsEmpty(1));
    // There are only three entries, so every later card on the page must be blank.
    for (int i = 3; i < kCardCount; ++i)
        EXPECT_TRUE(Blank(i)) << i;
    // The frame and the selected card stay where they were.
    EXPECT_EQ(form->Model().CurrentCard, 7);
    EXPECT_EQ(form->View().shpCursor.geometry(), frame);

    // Changing the current index alone rebuilds the page. With start 2 the last entry moves to
    // card 0 with number "* 3 *", and every card after it is blank.
    form->Model().PlayList1.setCurrentIndex(2); // the last entry
    EXPECT_EQ(form->View().lblTagNum[0].caption(), "* 3 *");
    for (int i = 1; i < kCardCount; ++i)
        EXPECT_TRUE(Blank(i)) << i;

    // An empty list with index -1 blanks every card, number included.
    Playlist({}, -1);
    for (int i = 0; i < kCardCount; ++i)
        EXPECT_TRUE(Blank(i)) << i;
}

// Whatever the files, all ten cards are filled, each with its number.
TEST_F(BrowserForm, BadFilesStillFillEveryCard) {
    // "TAG" plus 125 bytes of 0xFF makes a full 128-byte ID3v1 block, and every text field is
    // filled with 0xFF.
    std::string ffTag = "TAG";
    ffTag.append(125, '\xFF');
    const std::string tagged = tagBlock("Title", "Artist");
    const std::string locked = tree.file("music/Locked - Song.mp3", test::audio(300) + tagged);
    ::chmod(locked.c_str(), 0);
    // A folder whose name looks like a song file.
    tree.folder("music/Band - Folder.mp3");
    // Eleven odd entries: cut, empty, tag-only, unreadable, 0xFF-filled, folder, names without
    // extension, with several dashes or with no dash, missing, and one more that only appears once
    // the page starts later.
    const std::vector<std::string> files = {
        tree.file("music/Cut - Short.mp3", tagged.substr(0, 100)),
        tree.file("music/Zero - Bytes.mp3", ""),
        tree.file("music/Exact - Tag.mp3", tagged),
        locked,
        tree.file("music/Full - FF.mp3", ffTag),
        tree.path("music/Band - Folder.mp3"),
        tree.file("music/ab", "x"),
        tree.file("music/A-B-C-Dash.mp3", "x"),
        tree.file("music/No dash at all.mp3", test::audio(127)),
        tree.path("music/Missing - Song.mp3"),
        tree.file("music/Eleventh - Song.mp3", "x"),
    };
    Playlist(files);
    for (int i = 0; i < kCardCount; ++i) {
        SCOPED_TRACE(i);
        // Each card shows its own number, whatever its file held.
        EXPECT_EQ(form->View().lblTagNum[i].caption(), QString("* %1 *").arg(i + 1));
        // No card, whatever its file, may show either of these two fixed strings as title or
        // artist.
        EXPECT_NE(form->View().lblSong[i].caption(), "The Song Title Via Id3V Tag");
        EXPECT_NE(form->View().lblArtist[i].caption(), "The Artist's Via Id3V Tag");
    }
    // The 100-byte cut of the tag is not read as a tag. The title comes from the name "Cut -
    // Short", leading space included.
    EXPECT_EQ(form->View().lblSong[0].caption(), " Short");
    // A file that is nothing but a tag block is still read as tagged.
    EXPECT_EQ(form->View().lblSong[2].caption(), "Title");
    // Each 0xFF byte becomes one U+00FF character. None of them ends the field, so the title is
    // the full 30-byte field.
    EXPECT_EQ(form->View().lblSong[4].caption(), QString(30, QChar(0xFF)));
    EXPECT_TRUE(form->Model().CardIsEmpty(5)); // a folder is no song
    EXPECT_EQ(form->View().lblSong[6].caption(),
              "ab"); // a name without extension is the title whole
    // With several dashes, the title is the text after the last dash and the artist is only the
    // piece between the last two dashes.
    EXPECT_EQ(form->View().lblSong[7].caption(), "Dash");
    EXPECT_EQ(form->View().lblArtist[7].caption(), "C");
    // With no dash, the whole name without ".mp3" is the title.
    EXPECT_EQ(form->View().lblSong[8].caption(), "No dash at all");
    // The missing file on card 9 is an empty card as well.
    EXPECT_TRUE(form->Model().CardIsEmpty(9));

    // With start 9, card 0 shows entry 10 and card 1 the eleventh entry. Its untagged name gives "
    // Song", and every card after it is blank.
    form->Model().PlayList1.setCurrentIndex(9);
    EXPECT_EQ(Numbers()[0], "* 10 *");
    EXPECT_EQ(Numbers()[1], "* 11 *");
    EXPECT_EQ(form->View().lblSong[1].caption(), " Song");
    for (int i = 2; i < kCardCount; ++i)
        EXPECT_TRUE(Blank(i)) << i;
}

// The page fills on the screen card by card: card i is drawn before card i + 1 is read.
TEST_F(BrowserForm, EachCardIsDrawnAsSoonAsItIsFilled) {
    // Event filter on each title label. Every time card i is painted, it records the caption that
    // card i + 1 had at that moment.
    struct Spy : QObject {
        Form1* form = nullptr;
        std::vector<std::pair<int, QString>> drawn; // card drawn, and the next card's title then
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                for (int i = 0; i + 1 < kCardCount; ++i)
                    if (watched == &form->View().lblSong[i])
                        drawn.emplace_back(i, form->View().lblSong[i + 1].caption());
            // Returns false so the paint still reaches the label.
            return false;
        }
    } spy;
    spy.form = form.get();
    std::vector<std::string> songs;
    for (int i = 0; i < kCardCount; ++i)
        songs.push_back(Tagged("s" + std::to_string(i) + ".mp3", "Song " + std::to_string(i), "X"));
    // Sets every title to "old" first. A recorded "old" for card i + 1 then shows that card i was
    // painted before card i + 1 got its new title.
    for (Label& l : form->View().lblSong) {
        l.setCaption("old");
        l.installEventFilter(&spy);
    }
    // Paints the "old" captions now and drops those records, so only paints caused by the rebuild
    // count.
    QApplication::processEvents();
    spy.drawn.clear();

    Playlist(songs);
    // Every card except the last needs at least one paint that saw the next card still showing
    // "old".
    for (int i = 0; i + 1 < kCardCount; ++i)
        EXPECT_NE(std::find(spy.drawn.begin(), spy.drawn.end(), std::pair(i, QString("old"))),
                  spy.drawn.end())
            << "card " << i << " was not drawn before card " << i + 1 << " was filled";
}

// Colour of pixel (4, 4) of the shown picture. Without a picture it returns an invalid QColor,
// which Near rejects.
QColor PixelOf(const Image& image) {
    return image.picture().isNull() ? QColor() : image.picture().pixelColor(4, 4);
}

// Allows up to 15 per channel to absorb JPEG loss. An invalid colour never matches.
bool Near(QColor a, QColor b) {
    return a.isValid() && std::abs(a.red() - b.red()) < 16 &&
           std::abs(a.green() - b.green()) < 16 && std::abs(a.blue() - b.blue()) < 16;
}

TEST_F(BrowserForm, CoversFoundByAlbumNameInTheAlbumsFolder) {
    const QColor front(220, 30, 30), back(30, 200, 40), other(40, 40, 220);
    // Writes an empty file first to get the path and its folders, then saves a single-colour 40 x
    // 35 JPEG over it at quality 95.
    const auto picture = [&](const std::string& relative, QColor colour) {
        const std::string path = tree.file(relative, "");
        QImage image(40, 35, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(QString::fromStdString(path), "JPG", 95));
    };
    picture("Albums/OnlyFront.jpg", front);
    picture("Albums/OnlyBackb.jpg", back);
    picture("Albums/Both.jpg", front);
    picture("Albums/Bothb.jpg", back);
    // The cover file that a song without an album name looks for.
    picture("Albums/.jpg", other);
    // Upper-case extension, and a different case in the lookup below.
    picture("Albums/Greatest Hits.JPG", front);
    // A subfolder of Albums, reached through a slash or a backslash in the album name.
    picture("Albums/Live/Tour.jpg", front);
    // These two pictures lie outside Albums. Relative escapes and absolute paths must not find
    // them.
    picture("Secret.jpg", front);
    picture("Outside/Away.jpg", front);
    // A picture name whose content is not a picture.
    tree.file("Albums/Broken.jpg", "not a picture");
    picture("Albums/Half.jpg", front);
    // Half has a good front and an empty back file.
    tree.file("Albums/Halfb.jpg", "");

    struct Case {
        std::string album;
        QColor front, back; // invalid: the element is hidden
    };
    // "<album>b.jpg" is the back picture. A lone back shows only on the back element, a lone front
    // shows on both, and a name match ignores case.
    const Case cases[] = {
        {"OnlyFront", front, front}, // both show the one picture
        {"OnlyBack", {}, back},
        {"Both", front, back},
        {"Neither", {}, {}},
        {"", other, other}, // an untagged song looks for ".jpg" and "b.jpg"
        {"greatest HITS", front, front},
        {"Live\\Tour", front, front},
        {"live/TOUR", front, front},
        {"../Secret", {}, {}},
        {"..\\Secret", {}, {}},
        {tree.path("Outside/Away"), {}, {}},
        {"Broken", {}, {}},
        {"Half", front, front}, // a second picture that is no picture counts as absent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.album);
        // GetAlbum does its work before returning: visibility and pixels are checked straight
        // after, with no waiting.
        form->GetAlbum(c.album);
        EXPECT_EQ(form->View().AlbumCover.isVisible(), c.front.isValid());
        EXPECT_EQ(form->View().AlbumCoverB.isVisible(), c.back.isValid());
        if (c.front.isValid()) {
            EXPECT_TRUE(Near(PixelOf(form->View().AlbumCover), c.front));
        }
        if (c.back.isValid()) {
            EXPECT_TRUE(Near(PixelOf(form->View().AlbumCoverB), c.back));
        }
    }

    // A hidden cover keeps its last picture (the visualizer draws from it).
    form->GetAlbum("Both");
    // After "Both" then "Neither", both elements are hidden but still hold the front and back
    // pictures from "Both".
    form->GetAlbum("Neither");
    EXPECT_FALSE(form->View().AlbumCover.isVisible());
    EXPECT_TRUE(Near(PixelOf(form->View().AlbumCover), front));
    EXPECT_TRUE(Near(PixelOf(form->View().AlbumCoverB), back));
}

// A collection tagged by outside taggers, without ID3v1: every card shows title and artist, and
// the now-playing block shows the cover embedded in an MP3 and an M4A and a FLAC's folder.jpg.
TEST_F(BrowserForm, ModernCollectionShowsTagsAndCovers) {
    // The encoders and taggers are outside programs. Without them the test fails; it is not
    // skipped.
    ASSERT_TRUE(test::haveEncoders());
    // A 1000 x 1000 picture, much larger than the cover element, so the size check below shows
    // that the cover is scaled to the element.
    const std::string red =
        test::makePicture(tree.path("pics/red.jpg"), QColor(220, 30, 30), 1000, 1000);
    const std::string blue = test::makePicture(tree.path("pics/blue.jpg"), QColor(30, 30, 220));
    const auto song = [&](const std::string& name, const std::string& ffmpeg,
                          const std::string& tagger) {
        // Each song gets its own folder, named from its file name up to the first dot. "f.flac"
        // goes into music/f, so the folder.jpg placed there belongs only to the FLAC.
        return test::makeSong(tree.folder("music/" + name.substr(0, name.find('.'))) + "/" + name,
                              ffmpeg, tagger);
    };
    // The file names hold no title or artist, so these captions can only come from the tags.
    const std::string tags = "--title 'Up-Town Girl' --artist 'Jay-Kay' ";
    const std::vector<std::string> songs = {
        song("v23.mp3", "-id3v2_version 0", tags + "--id3v23 --front " + red),
        song("v24.mp3", "-id3v2_version 0", tags),
        song("f.flac", "", tags),
        song("o.ogg", "", tags),
        song("p.opus", "", tags),
        song("m.m4a", "", tags + "--picture " + blue),
    };
    // Of the six songs, only cards 0, 2 and 5 have a cover: the MP3's embedded red, the FLAC's
    // green folder picture and the M4A's embedded blue.
    test::makePicture(tree.path("music/f/folder.jpg"), QColor(30, 200, 40));
    Playlist(songs);
    for (std::size_t i = 0; i < songs.size(); ++i) {
        EXPECT_EQ(form->View().lblSong[i].caption(), "Up-Town Girl") << songs[i];
        EXPECT_EQ(form->View().lblArtist[i].caption(), "Jay-Kay") << songs[i];
    }
    const struct {
        int card;
        QColor cover;
    } shown[] = {{0, QColor(220, 30, 30)}, {2, QColor(30, 200, 40)}, {5, QColor(30, 30, 220)}};
    for (const auto& c : shown) {
        SCOPED_TRACE(songs[c.card]);
        form->Model().CurrentCard = std::int16_t(c.card);
        form->Control().Enter(); // no player here: only the now-playing block changes
        EXPECT_EQ(form->View().SongNP.caption(), "Up-Town Girl");
        EXPECT_EQ(form->View().ArtistNP.caption(), "Jay-Kay");
        // Enter returns while the covers are still being decoded. CoversShown then waits for them.
        EXPECT_TRUE(form->CoversPending()); // decoded off the window's thread
        ASSERT_TRUE(CoversShown());
        ASSERT_TRUE(form->View().AlbumCover.isVisible() && form->View().AlbumCoverB.isVisible());
        EXPECT_TRUE(Near(PixelOf(form->View().AlbumCover), c.cover));
        EXPECT_TRUE(Near(PixelOf(form->View().AlbumCoverB), c.cover));
        // The shown picture has exactly the element's size.
        EXPECT_EQ(form->View().AlbumCover.picture().size(), form->View().AlbumCover.size());
    }
}

TEST_F(BrowserForm, FrameHidesWhenTimKillcursorFires) {
    form->View().shpCursor.show();
    form->View().timKillcursor.setEnabled(true);
    // Enabling the timer must hide the frame within 2 s.
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            QApplication::processEvents();
            return !form->View().shpCursor.isVisible();
        },
        2000));
    // After firing, the timer has disabled itself.
    EXPECT_FALSE(form->View().timKillcursor.enabled());
}

// Sends a left press and release at the label's centre straight to the label. sendEvent handles
// them before it returns, so the click takes effect without an event loop.
void Click(QWidget& label) {
    const QPointF at(label.width() / 2.0, label.height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, at, label.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, label.mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &release);
}

// Twenty songs, the same in the scripted player's playlist and in PlayList1, the player stopped;
// song k is tagged "Song k+1" by "Artist k+1" on "Album k+1", whose cover is in "Albums".
class BrowserPlay : public BrowserForm {
protected:
    // The player link is handed to Form1 through the options, so the test keeps only a raw pointer
    // to read and set the scripted player's state.
    void SetUp() override {
        auto link = std::make_unique<test::RecordingPlayerLink>();
        player = link.get();
        Form1Options options{tree.root(), tree.root(), false};
        options.player = std::move(link);
        form = std::make_unique<Form1>(std::move(options));
        form->show();
        QApplication::processEvents();
        // The player starts stopped, so a later kPlaying state can only come from the form.
        player->player.state = win::player::state::kStopped;
        // Every song is the same test tone followed by its own tag. Album k's cover has red 10 *
        // k, so song 4 has red 40.
        const std::string tone = test::ReadFile(test::TestMedia().tone);
        ASSERT_FALSE(tone.empty());
        std::vector<std::string> songs;
        for (int k = 1; k <= 20; ++k) {
            const std::string n = std::to_string(k);
            songs.push_back(tree.file("music/" + n + ".mp3",
                                      tone + tagBlock("Song " + n, "Artist " + n, "Album " + n)));
            // The player's playlist holds the same paths in the same order, so its entry indices
            // match PlayList1's.
            player->player.playlist.push_back(songs.back());
            QImage cover(20, 20, QImage::Format_RGB32);
            cover.fill(QColor(10 * k, 0, 0));
            cover.save(QString::fromStdString(tree.file("Albums/Album " + n + ".jpg", "")));
        }
        Playlist(songs);
    }
    // The player plays entry `entry` (0-based).
    bool Plays(int entry) const {
        // True only if the player is on that entry and also playing.
        return player->player.current == entry &&
               player->player.state == win::player::state::kPlaying;
    }

    test::RecordingPlayerLink* player = nullptr;
};

TEST_F(BrowserPlay, ClickOnACardPlaysItsEntry) {
    // Hides the frame first, so the test can show that a click does not show it.
    form->View().shpCursor.hide();
    // At page start 0, card 3 is entry 3, tagged "Song 4" on "Album 4".
    Click(form->View().lblSong[3]);
    EXPECT_TRUE(Plays(3));
    EXPECT_EQ(form->Model().CurrentCard, 3);
    EXPECT_EQ(form->View().shpCursor.geometry().topLeft(),
              form->View().SongCard[3].geometry().topLeft());
    EXPECT_FALSE(form->View().shpCursor.isVisible()); // a click moves the frame without showing it
    EXPECT_FALSE(form->View().timKillcursor.enabled());
    EXPECT_EQ(form->View().SongNP.caption(), "Song 4");
    EXPECT_EQ(form->View().ArtistNP.caption(), "Artist 4");
    // OldTitle takes the player's current title at the moment of playing, and that title is not
    // empty.
    EXPECT_EQ(form->Model().OldTitle.text(), player->TitleNow());
    EXPECT_NE(form->Model().OldTitle.text(), "");
    ASSERT_TRUE(CoversShown());
    EXPECT_TRUE(form->View().AlbumCover.isVisible());
    EXPECT_TRUE(Near(PixelOf(form->View().AlbumCover), QColor(40, 0, 0)));

    // The artist and the number of a card do the same, with that card's own cover.
    Click(form->View().lblArtist[7]);
    EXPECT_TRUE(Plays(7));
    // Card 0 is entry 0. Its back cover is Album 1's, with red 10.
    Click(form->View().lblTagNum[0]);
    EXPECT_TRUE(Plays(0));
    EXPECT_EQ(form->View().SongNP.caption(), "Song 1");
    ASSERT_TRUE(CoversShown());
    EXPECT_TRUE(Near(PixelOf(form->View().AlbumCoverB), QColor(10, 0, 0)));
}

TEST_F(BrowserPlay, LastEntryPlaysThroughTheEndOfThePlaylist) {
    // Start 15 puts entries 15 to 19 on cards 0 to 4, so card 4 holds entry 19, numbered 20.
    form->Model().PlayList1.setCurrentIndex(15);
    Click(form->View().lblTagNum[4]); // number 20, the last entry
    EXPECT_TRUE(Plays(19));
    EXPECT_EQ(form->View().SongNP.caption(), "Song 20");
}

// At start 15 only cards 0 to 4 hold entries, so card 6 lies past the end.
TEST_F(BrowserPlay, EmptyCardPlaysNothing) {
    form->Model().PlayList1.setCurrentIndex(15);
    form->Model().CurrentCard = 2;
    form->MoveCursor(2);
    const QRect frame = form->View().shpCursor.geometry();
    Click(form->View().lblSong[6]); // past the end
    ::unlink(form->Model().PlayList1.item(17).c_str());
    form->Model().PlayList1.setCurrentIndex(15); // entry 17 now shows its number only
    Click(form->View().lblTagNum[2]);
    QApplication::processEvents();
    // Neither click moved the selection or the frame, started the player or changed the
    // now-playing title from its first caption.
    EXPECT_EQ(form->Model().CurrentCard, 2);
    EXPECT_EQ(form->View().shpCursor.geometry(), frame);
    EXPECT_EQ(player->player.state, win::player::state::kStopped); // nothing started
    EXPECT_EQ(form->View().SongNP.caption(), "Booting Up");
}

// Start 5 and card 6 give entry 11, tagged "Song 12", with cover red 120.
TEST_F(BrowserPlay, EnterShowsTheFrameAndPlaysTheSelectedCard) {
    form->Model().PlayList1.setCurrentIndex(5);
    form->Model().CurrentCard = 6;
    form->MoveCursor(6);
    form->View().shpCursor.hide();
    form->Control().Enter();
    EXPECT_TRUE(form->View().shpCursor.isVisible());
    EXPECT_TRUE(Plays(11));
    EXPECT_EQ(form->View().SongNP.caption(), "Song 12");
    EXPECT_EQ(form->View().ArtistNP.caption(), "Artist 12");
    EXPECT_EQ(form->Model().OldTitle.text(), player->TitleNow());
    ASSERT_TRUE(CoversShown());
    EXPECT_TRUE(Near(PixelOf(form->View().AlbumCover), QColor(120, 0, 0)));

    // On an empty card enter shows the frame and nothing more.
    player->player.state = win::player::state::kPaused; // so a new start would show
    // Start 19 puts the last entry on card 0, so card 6 is past the end and empty.
    form->Model().PlayList1.setCurrentIndex(19);
    form->View().shpCursor.hide();
    form->Control().Enter();
    EXPECT_TRUE(form->View().shpCursor.isVisible());
    EXPECT_EQ(player->player.state, win::player::state::kPaused);
    EXPECT_EQ(player->player.current, 11);
}

} // namespace
