/*
 * Checks the settings-file reader and writer against a real file in a fresh temporary folder.
 * ReadString finds a key by case-insensitive section and key names, trims blanks and copies the
 * value into a buffer of the given capacity. WriteString and WriteStrings change only the lines of
 * the keys concerned and add missing keys and sections. They also refuse text that would break a
 * line. They replace the file while keeping its mode and its symbolic link, and leave no temporary
 * file behind.
 */
#include "platform/profile/Profile.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::string_literals;
using kj::profile::Entry;
using kj::profile::ReadString;
using kj::profile::WriteString;
using kj::profile::WriteStrings;

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep parallel runs and separate tests apart, and remove_all
        // clears a folder left by an earlier run that stopped early.
        dir_ = fs::temp_directory_path() /
               ("kj-profile-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        file_ = dir_ / "jukebox.ini";
    }
    void TearDown() override { fs::remove_all(dir_); }

    void Put(const std::string& content) const {
        // Binary mode keeps CR LF and NUL bytes exactly as written, so the checks see the file's
        // own bytes.
        std::ofstream(file_, std::ios::binary) << content;
    }
    std::string Get() const {
        std::ifstream in(file_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path dir_, file_;
};

TEST_F(ProfileTest, ReadsAsTheSettingsRelyOn) {
    // The s suffix makes the first piece a std::string that keeps its NUL byte and the rest of
    // that line, which a plain literal would cut off at the NUL.
    Put("[Kestrivane]\r\n"
        "WinampPath = /opt/player/ \r\n"
        "[CONTROLS]\n"
        "UIUP=38\n"
        "volup = 107 \n"
        "empty=\n"
        "twice=first\n"
        "twice=second\n"
        "spaced out = a = b\n"
        "nul=ab\0cd\n"s +
        "[controls]\n"
        "later=ignored, the first section of a name is the one read\n"
        "[Long]\n"
        "v=" +
        std::string(150, 'x') +
        "\n"
        "last=no line ending\r");
    // Capacity counts a terminating byte, as a C buffer does. For example, 150 x's read with
    // capacity 100 give 99, capacity 1 or 0 gives nothing, and the default cut to capacity 4 gives
    // DEF. A value also stops at a NUL byte, and of two sections with the same name only the first
    // is read.
    struct Case {
        const char *section, *key;
        std::size_t capacity;
        std::string expected;
    } cases[] = {
        {"kestrivane", "winamppath", 100, "/opt/player/"},
        {"controls", "uiup", 100, "38"},
        {"Controls", "VolUp", 100, "107"},
        {"controls", "empty", 100, ""},
        {"controls", "twice", 100, "first"},
        {"controls", "spaced out", 100, "a = b"},
        {"controls", "nul", 100, "ab"},
        {"controls", "later", 100, "DEFAULT"},
        {"controls", "missing", 100, "DEFAULT"},
        {"nosuchsection", "uiup", 100, "DEFAULT"},
        {"long", "v", 100, std::string(99, 'x')},
        {"long", "v", 300, std::string(150, 'x')},
        {"long", "v", 1, ""},
        {"long", "v", 0, ""},
        {"long", "last", 100, "no line ending"},
        {"controls", "missing", 4, "DEF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadString(file_, c.section, c.key, "DEFAULT", c.capacity), c.expected)
            << c.section << "/" << c.key << " capacity " << c.capacity;
}

TEST_F(ProfileTest, MissingFileGivesTheDefault) {
    // With no file at all, the default comes back whole.
    EXPECT_EQ(ReadString(file_, "Kestrivane", "Dirs", file_.string(), 300), file_.string());
}

TEST_F(ProfileTest, ByteOrderMarkDoesNotHideTheFirstSection) {
    // The UTF-8 byte order mark before the first bracket is skipped, so the first section is still
    // found.
    Put("\xEF\xBB\xBF[Kestrivane]\nDirs=/music\n");
    EXPECT_EQ(ReadString(file_, "Kestrivane", "Dirs", "", 100), "/music");
}

TEST_F(ProfileTest, WriteChangesOnlyTheLineConcerned) {
    const std::string before = "; my jukebox\r\n"
                               "[Kestrivane]\r\n"
                               "Dirs=/music;/more\r\n"
                               "\r\n"
                               "[dont tamper with]\r\n"
                               "volumestate = 200   \r\n"
                               "lastsong=/music/a.mp3\r\n"
                               "\r\n"
                               "[controls]\n"
                               "uiup=38\n";
    Put(before);
    ASSERT_TRUE(WriteString(file_, "DONT TAMPER WITH", "VolumeState", "252.45"));
    std::string expected = before;
    // The twenty characters "volumestate = 200" plus its three trailing blanks become the caller's
    // spelling with no blanks, while the CR LF ending and every other byte stay as they were.
    expected.replace(expected.find("volumestate = 200   "), 20, "VolumeState=252.45");
    EXPECT_EQ(Get(), expected);
    EXPECT_EQ(ReadString(file_, "dont tamper with", "volumestate", "", 300), "252.45");
}

// Several keys in one replacement: each key's line changes (or one is added), every other byte
// stays; one key that cannot be written leaves the file untouched.
TEST_F(ProfileTest, SeveralKeysAreWrittenTogetherOrNotAtAll) {
    const std::string before = "; my jukebox\r\n"
                               "[dont tamper with]\r\n"
                               "volumestate = 200   \r\n"
                               "lastsong=/music/a.mp3\r\n"
                               "\r\n"
                               "[controls]\n"
                               "uiup=38\n";
    Put(before);
    const Entry broken[] = {{"VolumeState", "1"}, {"LastSong", "two\nlines"}};
    // A newline in the second value makes the whole call fail before the first key is written.
    EXPECT_FALSE(WriteStrings(file_, "dont tamper with", broken));
    EXPECT_EQ(Get(), before);

    const Entry state[] = {{"VolumeState", "127.5"}, {"LastSong", ""}, {"VisNum", "3"}};
    ASSERT_TRUE(WriteStrings(file_, "dont tamper with", state));
    // LastSong is written with an empty value, and the new VisNum goes after the section's last
    // key, before the blank line, with the section's CR LF ending.
    EXPECT_EQ(Get(), "; my jukebox\r\n"
                     "[dont tamper with]\r\n"
                     "VolumeState=127.5\r\n"
                     "LastSong=\r\n"
                     "VisNum=3\r\n"
                     "\r\n"
                     "[controls]\n"
                     "uiup=38\n");
}

TEST_F(ProfileTest, NewKeyGoesAfterTheSectionsLastLine) {
    Put("[a]\r\nx=1\r\n\r\n[b]\r\ny=2");
    ASSERT_TRUE(WriteString(file_, "a", "Shuffle", "1"));
    ASSERT_TRUE(WriteString(file_, "b", "VisNum", "3"));
    // The last line, which had no line ending, gets CR LF before the new key is added, matching
    // the rest of the file.
    EXPECT_EQ(Get(), "[a]\r\nx=1\r\nShuffle=1\r\n\r\n[b]\r\ny=2\r\nVisNum=3\r\n");
}

TEST_F(ProfileTest, CreatesFileAndSection) {
    ASSERT_TRUE(WriteString(file_, "dont tamper with", "LastSong", ""));
    ASSERT_TRUE(WriteString(file_, "dont tamper with", "Shuffle", "0"));
    ASSERT_TRUE(WriteString(file_, "Kestrivane", "Dirs", "/music"));
    // A file made from nothing uses LF endings, and each new section goes at the end of the file.
    EXPECT_EQ(Get(), "[dont tamper with]\nLastSong=\nShuffle=0\n[Kestrivane]\nDirs=/music\n");
    EXPECT_EQ(ReadString(file_, "dont tamper with", "lastsong", "DEFAULT", 300), "");
}

// Names are taken without the blanks around them by both calls, as the file's own names are.
TEST_F(ProfileTest, NamesWithBlanksAroundThemReadBackWhatWasWritten) {
    ASSERT_TRUE(WriteString(file_, " Extra\t", "Name ", "v"));
    EXPECT_EQ(Get(), "[Extra]\nName=v\n");
    EXPECT_EQ(ReadString(file_, " Extra\t", "Name ", "DEFAULT", 300), "v");
    EXPECT_EQ(ReadString(file_, "extra", "\tname", "DEFAULT", 300), "v");
}

// A file whose last line ends in a bare CR (cut between CR and LF): that line keeps its value
// when a line is added after it.
TEST_F(ProfileTest, LineAddedAfterALastLineEndingInCarriageReturn) {
    // Both an existing section and a new one are tried, and x still reads 255 each time, so the
    // bare CR ends its line instead of running into the added line.
    for (const std::string section : {"a", "new"}) {
        Put("[a]\r\nx=255\r");
        ASSERT_TRUE(WriteString(file_, section, "y", "1")) << section;
        EXPECT_EQ(ReadString(file_, "a", "x", "DEFAULT", 300), "255") << section;
        EXPECT_EQ(ReadString(file_, section, "y", "DEFAULT", 300), "1") << section;
    }
}

TEST_F(ProfileTest, KeepsPermissionsAndLeavesNoTemporaryFile) {
    Put("[a]\nx=1\n");
    ::chmod(file_.c_str(), 0640);
    ASSERT_TRUE(WriteString(file_, "a", "x", "2"));
    // The 0640 mode set above survives the write.
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The folder holds only the settings file, so no temporary file is left.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(ProfileTest, WritesThroughASymbolicLink) {
    const fs::path real = dir_ / "real.ini";
    std::ofstream(real) << "[a]\nx=1\n";
    fs::create_symlink(real, file_);
    ASSERT_TRUE(WriteString(file_, "a", "x", "2"));
    // The link stays a link, and the write lands in the file it points to.
    EXPECT_TRUE(fs::is_symlink(file_));
    EXPECT_EQ(ReadString(real, "a", "x", "", 100), "2");
}

TEST_F(ProfileTest, RefusesTextThatWouldBreakTheLines) {
    Put("[a]\nx=1\n");
    // These are refused: a newline or NUL in a value, an equals sign in a key, a closing bracket
    // in a section name and an empty section name, and the file keeps its bytes.
    EXPECT_FALSE(WriteString(file_, "a", "x", "/music/odd\nname.mp3"));
    EXPECT_FALSE(WriteString(file_, "a", "x", std::string("a\0b", 3)));
    EXPECT_FALSE(WriteString(file_, "a", "k=v", "1"));
    EXPECT_FALSE(WriteString(file_, "a]", "x", "1"));
    EXPECT_FALSE(WriteString(file_, "", "x", "1"));
    EXPECT_EQ(Get(), "[a]\nx=1\n");
}

TEST_F(ProfileTest, FailedWriteIsReported) {
    // A folder that does not exist makes the write return false.
    EXPECT_FALSE(WriteString(dir_ / "no-such-folder" / "jukebox.ini", "a", "x", "1"));
}

} // namespace
