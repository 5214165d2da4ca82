// Which tag a card reads and where each cover box finds its picture, on songs made by real
// encoders and tagged by outside taggers.
#include "jukebox/browser/cards/CardTags.h"

#include "jukebox/browser/cards/SongCard.h"
#include "media/covers/CoverPictures.h"
#include "tests/support/ModernSongs.h"
#include "tests/support/TagFiles.h"
#include "tests/support/TempTree.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace kj;
using namespace kj::browser;
using namespace kj::media;
using namespace kj::test;

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

class ModernSongs : public testing::Test {
protected:
    void SetUp() override {
        if (!haveEncoders())
            FAIL() << "ffmpeg and python3-mutagen are needed (scripts/setup.sh installs them)";
    }
    // An MP3 with an ID3v2.4 tag by ffmpeg, and the ID3v1 block `v1` appended when given.
    std::string Mp3(const std::string& name, const std::string& meta, const std::string& v1 = {}) {
        const std::string song = makeSong(dir.path(name), "-id3v2_version 4 " + meta);
        if (!v1.empty())
            writeFile(song, readFile(song) + v1);
        return song;
    }
    TempTree dir;
};

TEST_F(ModernSongs, Id3v1FirstUnlessPreferFullTags) {
    const std::string full = "-metadata title='Full Title' -metadata artist='Full Artist' ";
    const std::string v1 = tagBlock("V1 Title \x80", "V1 Artist", "V1 Album  ");
    const std::string noV1;
    struct Case {
        std::string song;
        SongText shown, preferred; // PreferFullTags off, on
    };
    const Case cases[] = {
        {Mp3("both.mp3", full + "-metadata album='Full Album'", v1),
         {U("V1 Title \xE2\x82\xAC"), "V1 Artist", "V1 Album"},
         {"Full Title", "Full Artist", "Full Album"}},
        {Mp3("v2 only.mp3", full + "-metadata album='Full Album'"),
         {"Full Title", "Full Artist", "Full Album"},
         {"Full Title", "Full Artist", "Full Album"}},
        {Mp3("no v2 album.mp3", full, v1), // the album of the ID3v1 tag fills in
         {U("V1 Title \xE2\x82\xAC"), "V1 Artist", "V1 Album"},
         {"Full Title", "Full Artist", "V1 Album"}},
        {Mp3("v1 without album.mp3", full + "-metadata album='Full Album'",
             tagBlock("V1 Title", "V1 Artist")), // the covers go by the other tags' album
         {"V1 Title", "V1 Artist", "Full Album"},
         {"Full Title", "Full Artist", "Full Album"}},
        {Mp3("blank v1.mp3", full, tagBlock("", "", "Blank")), // a blank ID3v1 names nothing
         {"Full Title", "Full Artist", "Blank"},
         {"Full Title", "Full Artist", "Blank"}},
        {Mp3("album only.mp3", "-metadata album=' Only '", v1),
         {U("V1 Title \xE2\x82\xAC"), "V1 Artist", "V1 Album"},
         {U("V1 Title \xE2\x82\xAC"), "V1 Artist", "V1 Album"}},
        {Mp3("album only, no v1.mp3", "-metadata album=' Only '"),
         {"", "", "Only"},
         {"", "", "Only"}},
        {Mp3("nothing.mp3", ""), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.song);
        ASSERT_FALSE(c.song.empty());
        CardTags plain(false), prefer(true);
        EXPECT_EQ(plain.read(c.song), c.shown);
        EXPECT_EQ(prefer.read(c.song), c.preferred);
    }
}

// The collection of a new user: every card shows its tags' title and artist; a song without tags
// shows its name without the extension.
TEST_F(ModernSongs, CardsOfAModernCollection) {
    const std::string t = " --title '\xC3\x89"
                          "clair' --artist 'Jay-Kay'";
    const std::string songs[] = {
        makeSong(dir.path("Jay-Kay - Up-Town Girl.mp3"), "-id3v2_version 0", t + " --id3v23"),
        makeSong(dir.path("01 Eclair.mp3"), "-id3v2_version 0", t),
        makeSong(dir.path("01 Eclair.flac"), "", t),
        makeSong(dir.path("01 Eclair.ogg"), "", t),
        makeSong(dir.path("01 Eclair.opus"), "", t),
        makeSong(dir.path("01 Eclair.m4a"), "", t),
    };
    CardTags tags;
    for (const std::string& song : songs) {
        SCOPED_TRACE(song);
        EXPECT_EQ(ReadCard(song, 4, tags), (CardText{"* 5 *",
                                                     U("\xC3\x89"
                                                       "clair"),
                                                     "Jay-Kay"}));
    }
    const std::string bare = makeSong(dir.path("01 Morgenr\xC3\xB8"
                                               "de.flac"),
                                      "");
    EXPECT_EQ(ReadCard(bare, 0, tags), (CardText{"* 1 *",
                                                 U("01 Morgenr\xC3\xB8"
                                                   "de"),
                                                 ""}));
}

QColor ColourOf(const QImage& picture) {
    return picture.isNull() ? QColor()
                            : picture.pixelColor(picture.width() / 2, picture.height() / 2);
}

bool Near(const QColor& a, const QColor& b) {
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

TEST_F(ModernSongs, EachBoxTakesTheFirstSourceWithAPicture) {
    const std::string red = makePicture(dir.path("pics/red.jpg"), Qt::red, 1000, 1000);
    const std::string green = makePicture(dir.path("pics/green.png"), Qt::green);
    const std::string blue = makePicture(dir.path("pics/blue.jpg"), Qt::blue);
    const std::string junk = dir.file("pics/junk.jpg", "no picture at all");
    const std::string covers = dir.folder("prog/Albums");
    makePicture(covers + "/Kept.JPG", Qt::yellow);
    makePicture(covers + "/Second Onlyb.png", Qt::cyan);

    const QColor none;
    struct Case {
        std::string song;
        QString album;
        QColor front, back;
    };
    const auto in = [&](const std::string& folder, const std::string& name) {
        dir.folder(folder);
        return dir.path(folder + "/" + name);
    };
    const Case cases[] = {
        // the Albums folder first, its one picture in both boxes
        {makeSong(in("a", "s.mp3"), "", "--front " + green), "kept", Qt::yellow, Qt::yellow},
        // its second picture alone: the first box goes on to the embedded front cover
        {makeSong(in("b", "s.mp3"), "", "--front " + green), "Second Only", Qt::green, Qt::cyan},
        {makeSong(in("c", "s.mp3"), "", "--back " + blue + " --front " + red), "", Qt::red,
         Qt::blue},
        {makeSong(in("d", "s.m4a"), "", "--picture " + red), "", Qt::red, Qt::red},
        {makeSong(in("e", "s.opus"), "", "--picture " + green + " --picture " + blue), "",
         Qt::green, Qt::blue},
        // a picture that is no image counts as absent: the folder's picture takes its place
        {makeSong(in("f", "s.mp3"), "", "--front " + junk), "", Qt::blue, Qt::blue},
        {makeSong(in("g", "s.flac"), ""), "", Qt::green, Qt::red},
        {makeSong(in("h", "s.ogg"), ""), "", none, none},
    };
    std::filesystem::copy_file(blue, dir.path("f/Cover.JPEG"));
    std::filesystem::copy_file(green, dir.path("g/folder.png"));
    std::filesystem::copy_file(blue, dir.path("g/front.jpg")); // "folder" comes before "front"
    std::filesystem::copy_file(red, dir.path("g/BACK.jpg"));
    dir.file("h/cover.jpg", "broken");
    dir.file("h/album.gif", "GIF89a");

    const QSize box(120, 90);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.song);
        ASSERT_FALSE(c.song.empty());
        const CoverPictures got = SongCovers(covers, c.album, c.song, box, box);
        EXPECT_TRUE(Near(ColourOf(got.front), c.front)) << ColourOf(got.front).name().toStdString();
        EXPECT_TRUE(Near(ColourOf(got.back), c.back)) << ColourOf(got.back).name().toStdString();
        if (!got.front.isNull() && c.album.isEmpty()) {
            EXPECT_EQ(got.front.size(), box) << "decoded at the box's size";
        }
    }
    // The Albums folder's pictures keep their natural size, as the cover scroll shows them.
    EXPECT_EQ(AlbumCovers(covers, "Kept").front.size(), QSize(64, 64));
}

} // namespace
