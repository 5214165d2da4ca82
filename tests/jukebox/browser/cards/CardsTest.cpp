// What a card shows, and where its covers are found, on real files.
#include "jukebox/browser/cards/SongCard.h"
#include "media/covers/Covers.h"
#include "media/covers/FileNames.h"
#include "tests/support/TagFiles.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kj;
using namespace kj::browser;
using namespace kj::media;
using test::audio;
using test::tagBlock;
using test::TempTree;

namespace {

// Builds a QString from UTF-8 bytes, so expected text can be written as byte escapes.
QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The number is the zero-based index plus one, so 0 shows as "* 1 *".
TEST(NumberText, IsTheOneBasedPositionBetweenStars) {
    EXPECT_EQ(NumberText(0), "* 1 *");
    EXPECT_EQ(NumberText(41), "* 42 *");
    EXPECT_EQ(NumberText(40000), "* 40001 *"); // past 16 bits
    // 4999999999 does not fit in 32 bits, so the index must be carried in a wider type.
    EXPECT_EQ(NumberText(4999999999), "* 5000000000 *");
}

// The title is the text after the last dash and the artist the text between the last two dashes,
// with the extension cut from the last dot. For example "One-Two-Three-Four.mp3" gives "Four" and
// "Three", and "One"/"Two" are dropped. Spaces around the dash stay, and dashes in folder names
// are ignored.
TEST(TitleArtistFromName, SplitsAtDashesAndDropsTheExtension) {
    struct Case {
        const char* path;
        const char* title;
        const char* artist;
    };
    const Case cases[] = {
        {"/music/Artist - Title.mp3", " Title", "Artist "}, // nothing trimmed
        {"/music/Plain Song.mp3", "Plain Song", ""},
        {"/a-b/c-d/One-Two-Three-Four.mp3", "Four", "Three"}, // folders never split
        {"/m/-Lead.mp3", "Lead", ""},
        {"/m/Trail-.mp3", "", "Trail"}, // last part ".mp3" is all extension
        {"/m/Band-x.mp3", "x", "Band"}, // short title
        {"/m/Band-x.m", "x", "Band"},   // any extension, however short
        {"/m/abc", "abc", ""},          // no extension: the whole name
        {"/m/a.mp3", "a", ""},
        {"/m/Song.flac", "Song", ""}, // the whole extension, not four characters
        {"/m/01 Morgenr\xC3\xB8"
         "de.opus",
         "01 Morgenr\xC3\xB8"
         "de",
         ""},
        {"/m/Song.live.m4a", "Song.live", ""}, // from the last "."
        {"/m/Mr. Big - Song", " Song", "Mr. Big "},
        {"/m/.mp3", "", ""},
        {"/m/---.mp3", "", ""},
        {"no-folder.ogg", "folder", "no"},
        {"/m/Caf\xC3\xA9 - \xC3\x9Cml\xC3\xA4ut.mp3", " \xC3\x9Cml\xC3\xA4ut", "Caf\xC3\xA9 "},
        {"/m/Caf\xE9 - Song.mp3", " Song", "Caf\xC3\xA9 "}, // not UTF-8: Windows-1252
        {"/m/\xF0\x9F\x8E\xB5.wav", "\xF0\x9F\x8E\xB5", ""},
    };
    // SCOPED_TRACE tags each failure with the path, so a failing case can be told apart in the
    // loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TitleArtistFromName(c.path), (TitleArtist{U(c.title), U(c.artist)}));
    }
}

// Each test gets its own TempTree. Song writes the given bytes as a file under it and returns the
// file's path.
class ReadCardTest : public ::testing::Test {
protected:
    std::string Song(const std::string& name, std::string_view bytes) const {
        return tree.file(name, bytes);
    }
    TempTree tree;
};

// A 128-byte ID3v1 block is read only from files ending in ".mp3" in any case, and only when it
// starts with an upper-case "TAG". A title-only or artist-only tag is shown as is. When both
// fields are blank, or the block is short, absent or lower-case, the card falls back to splitting
// the file name.
TEST_F(ReadCardTest, TagTextOrTheNameAsTheRulesSay) {
    const std::string tagged = tagBlock("Hello", "World", "Album");
    std::string ffTag = "TAG";
    ffTag.append(125, '\xFF');
    // title and artist hold the expected text as UTF-8. The tag bytes are read as Windows-1252, so
    // 0x80 becomes the euro sign.
    struct Case {
        std::string name;
        std::string bytes;
        const char* title;
        const char* artist;
    };
    const Case cases[] = {
        {"Name - Song.mp3", audio(500) + tagged, "Hello", "World"},
        {"Name - Song.MP3", tagged, "Hello", "World"}, // exactly 128 bytes
        {"Name - Title only.mp3", audio(10) + tagBlock("Title"), "Title", ""},
        {"Name - Artist only.mp3", tagBlock("", "Art"), "", "Art"},
        {"Name - Blank.mp3", tagBlock("   ", "  "), " Blank", "Name "},
        {"Name - Text.mp3", tagBlock("Caf\xE9 \x80", "M\xFCller"), "Caf\xC3\xA9 \xE2\x82\xAC",
         "M\xC3\xBCller"},
        {"Name - Full.mp3", ffTag, "\xC3\xBF", "\xC3\xBF"}, // 30 of them, below
        {"Name - All FF.mp3", std::string(128, '\xFF'), " All FF", "Name "},
        {"Name - Empty.mp3", "", " Empty", "Name "},
        {"Name - One.mp3", "T", " One", "Name "},
        {"Name - Short.mp3", tagged.substr(0, 127), " Short", "Name "}, // truncated tag
        {"Name - Cut.mp3", tagged.substr(0, 60), " Cut", "Name "},
        {"Name - Lower.mp3", "tag" + tagged.substr(3), " Lower", "Name "},
        {"Name - Vorbis.ogg", audio(300) + tagged, " Vorbis", "Name "}, // never tag-read
        {"Name - Mp3.mp3.bak", audio(300) + tagged, " Mp3.mp3", "Name "},
        {"abc", audio(300), "abc", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 6 is passed, so every card expects "* 7 *".
        const CardText card = ReadCard(Song(c.name, c.bytes), 6);
        QString title = U(c.title), artist = U(c.artist);
        // The "Full" tag fills each 30-byte field with 0xFF, and each byte reads as "ÿ". The
        // expected text is therefore one "ÿ" repeated 30 times.
        if (c.name == "Name - Full.mp3")
            title = title.repeated(30), artist = artist.repeated(30);
        EXPECT_EQ(card, (CardText{"* 7 *", title, artist}));
    }
}

// A path naming a folder or a missing file still gets its number but no text. Only an empty path
// gives an all-empty card.
TEST_F(ReadCardTest, NoFileShowsTheNumberOnlyAndNoPathShowsNothing) {
    tree.folder("Band - Folder.mp3");
    EXPECT_EQ(ReadCard(tree.path("Band - Folder.mp3"), 0), (CardText{"* 1 *", "", ""}));
    EXPECT_EQ(ReadCard(tree.path("Band - Gone.mp3"), 1), (CardText{"* 2 *", "", ""}));
    // The length of 15 keeps the embedded NUL byte in the path, and such a path shows only the
    // number.
    EXPECT_EQ(ReadCard(std::string("/m/Nul\0 - x.mp3", 15), 2), (CardText{"* 3 *", "", ""}));
    EXPECT_EQ(ReadCard("", 3), CardText{});
}

// A song the user may not read counts as untagged: its name is shown. Checked as a user that
// permissions apply to.
TEST_F(ReadCardTest, UnreadableFileShowsItsName) {
    // The file holds a valid tag. If it were read, the card would show "T" and "A" instead of the
    // name split.
    const std::string song = Song("Locked Band - Locked Song.mp3", audio(400) + tagBlock("T", "A"));
    ASSERT_EQ(::chmod(song.c_str(), 0), 0);
    // chmod 0 does not stop a privileged user, so the read is made inside RunUnprivileged. The
    // check only passes if that user falls back to the name.
    EXPECT_TRUE(test::RunUnprivileged([&] {
        return ReadCard(song, 0) == CardText{"* 1 *", " Locked Song", "Locked Band "};
    }));
}

// Covers live in an "Albums" folder. The front cover is the album name plus ".jpg", and the back
// cover adds "b" before the extension. An empty album still gets both suffixes.
TEST(CoverNames, AlbumThenJpgAndTheLetterB) {
    EXPECT_EQ(CoversFolder("/opt/jukebox"), std::filesystem::path("/opt/jukebox/Albums"));
    EXPECT_EQ(FrontCoverName("Greatest Hits"), "Greatest Hits.jpg");
    EXPECT_EQ(BackCoverName("Greatest Hits"), "Greatest Hitsb.jpg");
    EXPECT_EQ(FrontCoverName(""), ".jpg");
    EXPECT_EQ(BackCoverName(""), "b.jpg");
}

// Names match in any case, and both slashes and backslashes lead into subfolders. A name that
// leaves the covers folder, is absolute, or contains "?" or a control byte finds nothing. A
// folder, or the covers folder itself, is never returned.
TEST(FindCover, MatchesAnyCaseInsideTheCoversFolderOnly) {
    TempTree tree;
    const std::string covers = tree.folder("prog/Albums");
    const std::string front = tree.file("prog/Albums/Greatest Hits.jpg");
    const std::string upper = tree.file("prog/Albums/LOUD.JPG");
    const std::string live = tree.file("prog/Albums/Live/Concert.jpg");
    const std::string cafe = tree.file("prog/Albums/caf\xC3\xA9.Jpg");
    const std::string hidden = tree.file("prog/Albums/.jpg");
    const std::string odd = tree.file("prog/Albums/What?.jpg");
    tree.folder("prog/Albums/Folder.jpg");
    tree.file("prog/secret.jpg");
    const std::string outside = tree.file("elsewhere.jpg");

    struct Case {
        std::string name;
        std::string found; // empty: nothing
    };
    const Case cases[] = {
        {"Greatest Hits.jpg", front},
        {"greatest hits.JPG", front},
        {"Loud.jpg", upper},
        {"Live/Concert.jpg", live},
        {"live\\CONCERT.jpg", live}, // a backslash leads into a subfolder too
        {"./Live//concert.jpg", live},
        {"Caf\xE9.jpg", cafe}, // tag text is Windows-1252, the name UTF-8
        {"CAF\xC9.JPG", cafe},
        {".jpg", hidden},
        {"Nothing.jpg", ""},
        {"Folder.jpg", ""},
        {"Live.jpg", ""},
        {"../secret.jpg", ""},
        {"..\\secret.jpg", ""},
        {"Live/../../secret.jpg", ""},
        {outside, ""}, // absolute
        {"\\" + outside, ""},
        {"What?.jpg", ""}, // a character no file name may carry on the original platform
        {"Greatest Hits.jpg\x01", ""},
        {"", ""},
        {".", ""}, // names the folder itself, which is no picture
        {"./Live/.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = FindCover(covers, c.name);
        EXPECT_EQ(found ? found->string() : std::string(), c.found);
    }
    (void)odd;
}

// Several files differ only in case. An exact match is preferred, and any other casing still finds
// one of them.
TEST(FindCover, ExactNameWinsOverOtherCases) {
    TempTree tree;
    tree.file("Albums/ABBA.jpg");
    const std::string exact = tree.file("Albums/Abba.jpg");
    tree.file("Albums/abba.JPG");
    EXPECT_EQ(FindCover(tree.path("Albums"), "Abba.jpg")->string(), exact);
    EXPECT_TRUE(FindCover(tree.path("Albums"), "aBBA.jpg").has_value());
}

} // namespace
