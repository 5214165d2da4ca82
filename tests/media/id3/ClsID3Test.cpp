/*
 * Tests clsID3, which reads and writes the 128-byte ID3v1 block at the end of a song. Each test
 * writes a file into a temporary tree, points a fresh clsID3 at it with Filename(path), and checks
 * isActive, the getters and what SaveTag leaves on disk. A tag is taken only when the name ends in
 * .mp3 in any case, the file holds at least 128 bytes, and those bytes start with an upper-case
 * "TAG". Read text has its spaces stripped and its NULs deleted, while set values are cut or
 * NUL-padded to each field's width. SaveTag answers an empty string or a message, and can drop the
 * tag.
 */
#include "media/id3/clsID3.h"

#include "tests/support/TagFiles.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace std::string_literals;
using namespace kj::id3;
using namespace kj::test;

namespace {

// Setters pad short values with NULs up to the field's width, so "abc" set as a title reads back
// as "abc" plus 27 NULs.
std::string nuls(std::size_t n) {
    return std::string(n, '\0');
}

class Id3 : public testing::Test {
protected:
    // A song file: audio followed by the given tag block.
    std::string song(std::string_view name, std::string_view block, std::size_t audioBytes = 4000) {
        const std::string path = dir.path(name);
        // The block goes last because clsID3 looks only at the final 128 bytes, and the audio
        // ahead of it keeps the file past that minimum.
        writeFile(path, audio(audioBytes) + std::string(block));
        return path;
    }

    TempTree dir;
};

TEST_F(Id3, NewObjectIsInactiveAndEmpty) {
    clsID3 tag;
    EXPECT_FALSE(tag.isActive);
    EXPECT_EQ(tag.Filename(), "");
    EXPECT_EQ(tag.Title(), "");
    EXPECT_EQ(tag.Genre(), 0);
}

TEST_F(Id3, ReadsEveryFieldOfTheLast128Bytes) {
    const std::string path =
        song("song.mp3", tagBlock("Title", "Artist", "Album", "1999", "A comment", 17));
    clsID3 tag;
    tag.Filename(path);
    EXPECT_TRUE(tag.isActive);
    EXPECT_EQ(tag.Filename(), path);
    EXPECT_EQ(tag.Title(), "Title");
    EXPECT_EQ(tag.Artist(), "Artist");
    EXPECT_EQ(tag.Album(), "Album");
    EXPECT_EQ(tag.Year(), "1999");
    EXPECT_EQ(tag.Comment(), "A comment");
    EXPECT_EQ(tag.Genre(), 17);
}

// Each marker keeps the rest of the same block, so the three bytes alone decide. Anything but
// exactly "TAG" leaves the object inactive and its Filename empty.
TEST_F(Id3, OnlyAnUpperCaseMarkerMakesATag) {
    const std::string block = tagBlock("Title", "Artist");
    for (const std::string marker : {"TAG", "tag", "Tag", "TAg", "tAG", "TA ", "XAG"}) {
        clsID3 tag;
        tag.Filename(song("song.mp3", marker + block.substr(3)));
        EXPECT_EQ(tag.isActive, marker == "TAG") << marker;
        EXPECT_EQ(tag.Filename().empty(), marker != "TAG") << marker;
    }
}

struct TextCase {
    std::string field; // the 30 bytes of the title field
    std::string expected;
};

TEST_F(Id3, TextRuleStripsSpacesThenDeletesNuls) {
    // Spaces are stripped from both ends first and NULs deleted after. In the fifth case the
    // trailing spaces go, the leading NUL stops the strip at the front, and deleting that NUL
    // leaves " Hi".
    const TextCase cases[] = {
        {"  Hello" + nuls(23), "Hello"},
        {"Hello  " + nuls(23), "Hello  "}, // spaces before trailing NULs survive
        {"Hello" + std::string(25, ' '), "Hello"},
        {"He\0llo"s + nuls(24), "Hello"},               // a NUL inside goes too
        {"\0 Hi"s + std::string(26, ' '), " Hi"},       // a leading NUL shields the space
        {" \tTab\t" + std::string(24, ' '), "\tTab\t"}, // only spaces are stripped
        {std::string(30, ' '), ""},
        {nuls(30), ""},
        {std::string(30, 'x'), std::string(30, 'x')},
    };
    for (const TextCase& c : cases) {
        clsID3 tag;
        // The title's 30 bytes follow the marker, then a blank block from byte 33 on, so the block
        // stays at 3 + 30 + 95 = 128 bytes.
        tag.Filename(song("song.mp3", "TAG" + c.field + tagBlock("").substr(33)));
        ASSERT_TRUE(tag.isActive);
        EXPECT_EQ(tag.Title(), c.expected) << testing::PrintToString(c.field);
    }
}

TEST_F(Id3, ACommentWithATrackNumberReadsAsText) {
    // clsID3 does not split out the track byte after the NUL, so the text rule deletes the NUL and
    // the 7 stays in the comment.
    const std::string comment = std::string(28, 'c') + '\0' + '\x07';
    clsID3 tag;
    tag.Filename(song("song.mp3", tagBlock("T", "A", "", "", comment)));
    EXPECT_EQ(tag.Comment(), std::string(28, 'c') + '\x07');
}

TEST_F(Id3, NameMustEndInMp3InAnyCase) {
    const std::pair<const char*, bool> names[] = {
        {"a.mp3", true},  {"b.MP3", true},      {"c.Mp3", true},   {"d.mP3", true},
        {".mp3", true},   {"e.mp3.bak", false}, {"f.mp3 ", false}, {"g.mp4", false},
        {"h.wav", false}, {"imp3", false},      {"j.ogg", false},
    };
    // ".mp3" alone passes because only the ending is checked. "imp3" fails for lack of the dot,
    // and "f.mp3 " fails for its trailing space.
    for (const auto& [name, accepted] : names) {
        clsID3 tag;
        tag.Filename(song(name, tagBlock("Title")));
        EXPECT_EQ(tag.isActive, accepted) << name;
    }
}

TEST_F(Id3, ShortAndTruncatedFilesHaveNoTag) {
    const std::string block = tagBlock("Title", "Artist");
    struct SizeCase {
        const char* what;
        std::string content;
        bool active;
    };
    // The boundary is 128 bytes: 127 read as nothing and exactly 128 make a tag with no audio. A
    // block cut to 100 bytes leaves the last 128 bytes failing the marker check.
    const SizeCase cases[] = {
        {"empty", "", false},
        {"1 byte", "T", false},
        {"3 bytes", "TAG", false},
        {"127 bytes", block.substr(0, 127), false},
        {"exactly 128 bytes", block, true},
        {"129 bytes", "x" + block, true},
        {"tag cut short at the end", audio(4000) + block.substr(0, 100), false},
        {"audio cut short, no tag", audio(1000), false},
    };
    for (const SizeCase& c : cases) {
        const std::string path = dir.path("song.mp3");
        writeFile(path, c.content);
        clsID3 tag;
        tag.Filename(path);
        EXPECT_EQ(tag.isActive, c.active) << c.what;
        EXPECT_EQ(tag.Filename(), c.active ? path : "") << c.what;
        EXPECT_EQ(tag.Title(), c.active ? "Title" : "") << c.what;
    }
}

TEST_F(Id3, MissingFilesAndFoldersAreNotRead) {
    dir.folder("folder.mp3");
    const std::string real = song("real", tagBlock("Title"));
    // The last path ends in ".mp3" as a string but holds a NUL, and the test expects it refused
    // like a missing file or a folder. SaveTag on an object that never took a file answers "File
    // not found".
    for (const std::string& path : {dir.path("missing.mp3"), dir.path("folder.mp3"), ""s,
                                    real + '\0' + ".mp3"}) { // names "real" to the system
        clsID3 tag;
        tag.Filename(path);
        EXPECT_FALSE(tag.isActive) << path;
        EXPECT_EQ(tag.Filename(), "") << path;
        EXPECT_EQ(tag.SaveTag(), "File not found") << path;
    }
}

// Without the marker, 0xFF bytes are no tag. After "TAG" they pass through untouched, since only
// spaces and NULs are removed, and the genre reads as 255, not -1.
TEST_F(Id3, ATagBlockFullOfFFBytes) {
    clsID3 none;
    none.Filename(song("ff.mp3", std::string(128, '\xFF')));
    EXPECT_FALSE(none.isActive);

    clsID3 tag;
    tag.Filename(song("tagff.mp3", "TAG" + std::string(125, '\xFF')));
    ASSERT_TRUE(tag.isActive);
    EXPECT_EQ(tag.Title(), std::string(30, '\xFF'));
    EXPECT_EQ(tag.Year(), std::string(4, '\xFF'));
    EXPECT_EQ(tag.Genre(), 255);
}

// Getters go back to the file: once it is deleted, the text fields read empty and the genre reads
// 0, while isActive and Filename still hold.
TEST_F(Id3, FieldsReadAsEmptyOnceTheFileIsDeleted) {
    const std::string path = song("song.mp3", tagBlock("Title", "Artist", "Album", "2001", "C", 9));
    clsID3 tag;
    tag.Filename(path);
    ASSERT_EQ(tag.Title(), "Title");
    std::filesystem::remove(path);

    EXPECT_TRUE(tag.isActive);
    EXPECT_EQ(tag.Filename(), path);
    for (const std::string& field :
         {tag.Title(), tag.Artist(), tag.Album(), tag.Year(), tag.Comment()})
        EXPECT_EQ(field, "");
    EXPECT_EQ(tag.Genre(), 0);

    tag.Title("ignored"); // setters are ignored while the file is missing
    writeFile(path, audio(500) + tagBlock("Back", "Again"));
    EXPECT_EQ(tag.Title(), "Title") << "the getter shows the stored value again, unchanged";

    std::filesystem::remove(path);
    EXPECT_EQ(tag.SaveTag(), "File not found");
    EXPECT_FALSE(tag.isActive);
    EXPECT_EQ(tag.Filename(), "");
}

// Values set by hand skip the text rule. They are cut or NUL-padded to 30 bytes, or to 4 for the
// year, and the getter returns them as stored.
TEST_F(Id3, SettersCutOrPadToTheFieldWidth) {
    clsID3 tag;
    tag.Filename(song("song.mp3", tagBlock("Old")));
    ASSERT_TRUE(tag.isActive);

    tag.Title(std::string(30, 'a') + "0123456789");
    EXPECT_EQ(tag.Title(), std::string(30, 'a'));
    tag.Title("abc");
    EXPECT_EQ(tag.Title(), "abc" + nuls(27));
    tag.Artist("");
    EXPECT_EQ(tag.Artist(), nuls(30));
    tag.Year("19999");
    EXPECT_EQ(tag.Year(), "1999");
    tag.Year("85");
    EXPECT_EQ(tag.Year(), "85" + nuls(2));
    tag.Comment("  spaced  ");
    EXPECT_EQ(tag.Comment(), "  spaced  " + nuls(20)) << "set values are stored as given";
}

TEST_F(Id3, GenreOutsideAByteBecomes255) {
    const std::pair<std::int16_t, std::int16_t> cases[] = {
        {0, 0},     {1, 1},    {254, 254},    {255, 255},   {256, 255},
        {300, 255}, {-1, 255}, {-32768, 255}, {32767, 255},
    };
    clsID3 tag;
    tag.Filename(song("song.mp3", tagBlock("Title", "", "", "", "", 3)));
    // The same tag is reused, so each SaveTag rewrites the genre byte. Any value outside 0 to 255
    // is stored as 255, and the genre is the file's last byte.
    for (const auto& [set, stored] : cases) {
        tag.Genre(set);
        EXPECT_EQ(tag.Genre(), stored) << set;
        ASSERT_EQ(tag.SaveTag(), "");
        EXPECT_EQ(readFile(tag.Filename()).back(), char(stored)) << set;
    }
}

TEST_F(Id3, SaveTagWritesTheBlockInPlace) {
    const std::string before = audio(5000);
    const std::string path = dir.path("song.mp3");
    writeFile(path, before + tagBlock("Title", "Artist", "Album", "1999", "Comment", 4));

    clsID3 tag;
    tag.Filename(path);
    tag.Title("New title");
    // The 35 L's exceed the album's 30 bytes, so the saved block holds 30 of them, and genre 300
    // is saved as 255.
    tag.Album(std::string(35, 'L'));
    tag.Genre(300);
    EXPECT_EQ(tag.SaveTag(), "");
    EXPECT_TRUE(tag.isActive);
    EXPECT_EQ(tag.Filename(), path);

    const std::string after = readFile(path);
    ASSERT_EQ(after.size(), before.size() + 128);
    EXPECT_EQ(after.substr(0, before.size()), before) << "the audio is untouched";
    EXPECT_EQ(after.substr(before.size()),
              tagBlock("New title", "Artist", std::string(30, 'L'), "1999", "Comment", 255));

    clsID3 again;
    again.Filename(path);
    EXPECT_EQ(again.Title(), "New title");
    EXPECT_EQ(again.Artist(), "Artist");
    EXPECT_EQ(again.Genre(), 255);
}

TEST_F(Id3, SaveTagWritesBackExactlyTheBytesItRead) {
    // Bytes the text rule would lose or change: spaces, NULs inside, high bytes, a track byte.
    std::string block = "TAG" + (" Caf\xE9 \0x"s + nuls(22)) + std::string(30, '\xFF') +
                        ("\x80uro  " + std::string(24, ' ')) + "\0\0\0\0"s +
                        (std::string(28, 'c') + '\0' + '\x07') + '\xC8';
    // With nothing set, SaveTag must leave these bytes exactly as they were, so what it writes is
    // not the stripped text the getters would give.
    ASSERT_EQ(block.size(), 128u);
    const std::string path = song("song.mp3", block);
    const std::string original = readFile(path);

    clsID3 tag;
    tag.Filename(path);
    ASSERT_TRUE(tag.isActive);
    EXPECT_EQ(tag.SaveTag(), "");
    EXPECT_EQ(readFile(path), original);
}

TEST_F(Id3, SaveTagOverwritesOnlyATagThatIsStillThere) {
    struct Case {
        const char* what;
        std::string contentAfterRead; // what the file holds when SaveTag runs
    };
    const std::string block = tagBlock("Title");
    const Case cases[] = {
        {"a 128-byte file is never written", block},
        {"the tag was stripped", audio(4128)},
        {"the file shrank to 100 bytes", audio(100)},
        {"the tag's marker is now lower case", audio(4000) + "tag" + block.substr(3)},
    };
    for (const Case& c : cases) {
        const std::string path = dir.path("song.mp3");
        writeFile(path, c.contentAfterRead == block ? block : audio(4000) + block);
        clsID3 tag;
        tag.Filename(path);
        ASSERT_TRUE(tag.isActive) << c.what;
        writeFile(path, c.contentAfterRead);
        tag.Title("Changed");

        // In every case SaveTag answers an empty string, yet it writes nothing and drops the tag,
        // so the empty answer alone does not show a write.
        EXPECT_EQ(tag.SaveTag(), "") << c.what;
        EXPECT_FALSE(tag.isActive) << c.what;
        EXPECT_EQ(tag.Filename(), "") << c.what;
        EXPECT_EQ(readFile(path), c.contentAfterRead) << c.what << ": nothing written";
    }
}

// Root may read and write any file, so these checks run as a user that permissions apply to.
TEST_F(Id3, AnUnreadableFileHasNoTag) {
    const std::string path = song("locked.mp3", tagBlock("Title"));
    ::chmod(path.c_str(), 0);
    EXPECT_TRUE(RunUnprivileged([&] {
        clsID3 tag;
        tag.Filename(path);
        return !tag.isActive && tag.Filename().empty();
    }));
}

TEST_F(Id3, SaveTagOnAReadOnlyFileReportsTheFailure) {
    const std::string path = song("readonly.mp3", tagBlock("Title"));
    const std::string original = readFile(path);
    ::chmod(path.c_str(), 0444);
    EXPECT_TRUE(RunUnprivileged([&] {
        clsID3 tag;
        tag.Filename(path);
        tag.Title("Changed");
        // Reading a 0444 file works, so the tag is active. SaveTag then fails, returns a message
        // carrying the system's reason and drops the tag.
        return tag.isActive && tag.SaveTag() == "Could not write the tag: Permission denied" &&
               !tag.isActive;
    }));
    EXPECT_EQ(readFile(path), original);
}

} // namespace
