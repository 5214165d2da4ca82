/*
 * Tests the settings layer against a real INI file in a fresh temporary folder for each test, and
 * the converters that turn the text read back into shuffle, visnum, super random, volume, colour,
 * key code and count values. Fixture tests write the file with an ofstream first, then go through
 * ReadSetting or WriteSetting, and check either the converted values or the exact bytes via
 * Contents. Standalone tests run the converters, RoundToInt32, NumberToText and Dynamic over
 * tables of text. Each table row traces one input through every converter, so the rules can be
 * compared side by side.
 */
#include "jukebox/core/Settings.h"

#include "jukebox/core/Dynamic.h"
#include "jukebox/core/SettingValues.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;

namespace {

// Each test gets its own folder, named from the process id and the test name, so concurrent test
// processes never share a settings file.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("kj-settings-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removed before being created, so a folder left by an earlier run with the same pid and
        // name starts out empty.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // SettingsPath picks the file name inside the folder, so the tests never spell it out
        // themselves.
        path_ = SettingsPath(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string Contents() const {
        // Binary mode keeps CRLF endings as written, so byte comparisons of WriteSetting's output
        // see them unchanged.
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    fs::path folder_, path_;
};

// Every read of the settings file and every conversion its readers apply, in one table: the file
// as a user may write it, the key read, and what the reader makes of it.
TEST_F(SettingsFile, ReadersConvertAsDocumented) {
    std::ofstream(path_) << "[Kestrivane]\n"
                            "WinampPath = /opt/player \n"
                            "SuperRandom=1\n"
                            "[CONTROLS]\n"
                            "UIUP=38\n"
                            "volup = 107 \n"
                            "voldown=40.5\n"
                            "nextsong=70000\n"
                            "prevsong=up\n"
                            "[colors and fonts]\n"
                            "cursor color=255\n"
                            "lines color=65280.5\n"
                            "songcard color=16711680\n"
                            "nowplaying color=red\n"
                            "status color=16777216\n"
                            "status font=\n"
                            "[Visualizations]\n"
                            "Number of Colors=4\n"
                            "Speed=2.5\n"
                            "Adjustment Buffer=lots\n"
                            "[dont tamper with]\n"
                            "lastsong=/music/" +
                                std::string(320, 'a') +
                                "\n"
                                "volumestate=127.5\n"
                                "visnum=3.7\n"
                                "shuffle=-1\n";
    // A missing key reads back as the file's own path string, while a key present with nothing
    // after "=" reads as an empty string, so the two cases stay distinguishable.
    const std::string absent = path_.string();
    // Capacity bounds the returned value: the 327-character lastsong ("/music/" plus 320 'a')
    // comes back as 99 characters with kStartupCapacity and as 299 with kRestoreCapacity.
    const auto read = [&](const char* section, const char* key,
                          std::size_t capacity = kStartupCapacity) {
        return ReadSetting(path_, section, key, capacity);
    };

    // Section and key names match regardless of case, and spaces around the value are trimmed, so
    // "/opt/player " reads as "/opt/player".
    EXPECT_EQ(read("kestrivane", "winamppath"), "/opt/player");
    EXPECT_TRUE(SuperRandomFromText(read("Kestrivane", "SuperRandom")));
    EXPECT_EQ(read("Kestrivane", "Dirs"), absent);
    EXPECT_EQ(read("dont tamper with", "lastsong"), "/music/" + std::string(92, 'a'));
    EXPECT_EQ(read("dont tamper with", "lastsong", kRestoreCapacity),
              "/music/" + std::string(292, 'a'));
    EXPECT_EQ(read("colors and fonts", "status font"), "");
    EXPECT_EQ(read("colors and fonts", "songcard font"), absent);

    // "voldown" has a fraction, "nextsong" at 70000 is past 16 bits, "prevsong" is not a number,
    // and "pause" is missing and reads as the path, so all four give nullopt.
    struct KeyCase {
        const char* key;
        std::optional<std::int16_t> code;
    } keys[] = {{"uiup", 38},
                {"volup", 107},
                {"voldown", std::nullopt},
                {"nextsong", std::nullopt},
                {"prevsong", std::nullopt},
                {"pause", std::nullopt}};
    for (const auto& k : keys)
        EXPECT_EQ(KeyCodeFromText(read("controls", k.key)), k.code) << k.key;

    // "lines color" 65280.5 rounds half to even to 65280; "status color" 16777216 is one past
    // 16777215, the largest colour accepted in the table below, so it gives nullopt.
    struct ColorCase {
        const char* key;
        std::optional<ColorValue> colour;
    } colours[] = {{"cursor color", 255},          {"lines color", 65280},
                   {"songcard color", 16711680},   {"nowplaying color", std::nullopt},
                   {"status color", std::nullopt}, {"missing color", std::nullopt}};
    for (const auto& c : colours)
        EXPECT_EQ(ColorFromText(read("colors and fonts", c.key)), c.colour) << c.key;

    EXPECT_EQ(VisualNumber(read("Visualizations", "Number of Colors"), kDefaultNumberOfColors), 4);
    EXPECT_EQ(VisualNumber(read("Visualizations", "Speed"), kDefaultSpeed), 2.5);
    // The same "2.5" text gives 2.5 as a visual number but 2 as a sweep start.
    EXPECT_EQ(SweepStartFromText(read("Visualizations", "Speed")), 2);
    EXPECT_EQ(VisualNumber(read("Visualizations", "Adjustment Buffer"), kDefaultAdjustmentBuffer),
              kDefaultAdjustmentBuffer);

    // The stored volume keeps its fraction; VolumeForPlayer rounds 127.5 half to even to 128.
    // Visnum 3.7 drops to 3, and shuffle "-1" is true because it is non-zero.
    EXPECT_EQ(VolumeFromText(read("dont tamper with", "volumestate", kRestoreCapacity)), 127.5);
    EXPECT_EQ(VolumeForPlayer(127.5), 128);
    EXPECT_EQ(VisnumFromText(read("dont tamper with", "visnum", kRestoreCapacity)), 3);
    EXPECT_TRUE(ShuffleFromText(read("dont tamper with", "shuffle", kRestoreCapacity)));
}

TEST(SettingValues, ConversionCases) {
    // Super random is true only for the exact text "1". Volume gives 255 for text that is not
    // wholly a number from 0 to 255, and 0 for negative numbers. Colour needs the whole text to be
    // a number, rounds half to even (3.7 to 4, 2.5 to 2, -0.5 to 0) and accepts up to 16777215.
    struct Case {
        std::string text;
        bool shuffle;
        std::int16_t visnum;
        bool superRandom;
        double volume;
        std::optional<ColorValue> colour;
    } cases[] = {
        // text        shuffle visnum  super  volume colour
        {"1", true, 1, true, 1, 1},
        {"01", true, 1, false, 1, 1},
        {"true", false, 0, false, 255, std::nullopt},
        {"-1", true, -1, false, 0, std::nullopt},
        {"2", true, 2, false, 2, 2},
        {"0", false, 0, false, 0, 0},
        {"", false, 0, false, 255, std::nullopt},
        {"yes", false, 0, false, 255, std::nullopt},
        {"3.7", true, 3, false, 3.7, 4},
        {"-0.5", true, -1, false, 0, 0},
        {"0.5", true, 0, false, 0.5, 0},
        {"1.5", true, 1, false, 1.5, 2},
        {"2.5", true, 2, false, 2.5, 2},
        {"7 modes", true, 7, false, 255, std::nullopt},
        {"1 2", true, 12, false, 255, std::nullopt},
        {".5e1x", true, 5, false, 255, std::nullopt},
        {"1e3", true, 1000, false, 255, 1000},
        {"99999", true, 0, false, 255, 99999},
        {"252.45", true, 252, false, 252.45, 252},
        {"300", true, 300, false, 255, 300},
        {"16777215", true, 0, false, 255, 16777215},
        {"+8", true, 8, false, 8, 8},
        {"/opt/jukebox/jukebox.ini", false, 0, false, 255, std::nullopt},
        {"nan", false, 0, false, 255, std::nullopt},
        {"inf", false, 0, false, 255, std::nullopt},
        {"1e999", false, 0, false, 255, std::nullopt},
    };
    // Visnum and shuffle read a leading number and skip spaces inside it ("1 2" gives 12). Visnum
    // floors (-0.5 gives -1) and gives 0 past 16 bits (99999). Shuffle is true for any non-zero
    // number, but false for nan, inf and 1e999.
    for (const auto& c : cases) {
        SCOPED_TRACE("text \"" + c.text + "\"");
        EXPECT_EQ(ShuffleFromText(c.text), c.shuffle);
        EXPECT_EQ(VisnumFromText(c.text), c.visnum);
        EXPECT_EQ(SuperRandomFromText(c.text), c.superRandom);
        EXPECT_EQ(VolumeFromText(c.text), c.volume);
        EXPECT_EQ(ColorFromText(c.text), c.colour);
    }
}

// Ties go to the even neighbour, so 127.5 and 128.5 both give 128. Values past the int32 range
// give nullopt. The lowest int32 is spelled -2147483647 - 1 because the literal 2147483648 does
// not fit in an int.
TEST(SettingValues, RoundingHalvesToEven) {
    const std::pair<double, std::int32_t> cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {127.5, 128}, {128.5, 128}, {3.49, 3}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(RoundToInt32(value), expected) << value;
    EXPECT_EQ(RoundToInt32(2147483647.4), 2147483647);
    EXPECT_EQ(RoundToInt32(2147483648.0), std::nullopt);
    EXPECT_EQ(RoundToInt32(-2147483648.0), -2147483647 - 1);
}

// Surrounding spaces are trimmed, and "13.0" and "1e1" count as whole numbers, while 32768 is one
// past the 16-bit range.
TEST(SettingValues, KeyCodesAreWholeSixteenBitNumbers) {
    EXPECT_EQ(KeyCodeFromText("32767"), 32767);
    EXPECT_EQ(KeyCodeFromText("-32768"), -32768);
    EXPECT_EQ(KeyCodeFromText("32768"), std::nullopt);
    EXPECT_EQ(KeyCodeFromText("13.0"), 13);
    EXPECT_EQ(KeyCodeFromText(" 27 "), 27);
    EXPECT_EQ(KeyCodeFromText("1e1"), 10);
}

// The fallback 20 is returned for zero, negatives, fractions, non-numbers and 1e12, so a count
// must be a whole number of at least 1.
TEST(SettingValues, CountsAreWholeNumbersFromOne) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"5", 5},    {" 40 ", 40}, {"1", 1},
        {"0", 20},   {"-3", 20},   {"2.5", 20},
        {"", 20},    {"many", 20}, {"/opt/jukebox/jukebox.ini", 20},
        {"1e12", 20}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(CountFromText(text, 20), expected) << text;
}

// Fifteen significant digits hide the error in 0.1 + 0.2 and in the multiply-then-divide round
// trip. -0.0 prints as "0", and large values use the "1E+20" exponent form.
TEST(SettingValues, NumbersAreWrittenWithFifteenDigits) {
    const std::pair<double, const char*> cases[] = {
        {255, "255"},       {252.45, "252.45"},
        {127.5, "127.5"},   {0, "0"},
        {-0.0, "0"},        {-3, "-3"},
        {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
        {1e20, "1E+20"},    {255 * (117.0 / 255) / (117.0 / 255), "255"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(NumberToText(value), text);
}

// Dynamic built from text returns it verbatim ("127.50", not "127.5") and parses only when
// number() is asked. A default Dynamic holds the number 0, so numberOr ignores its fallback.
TEST(DynamicValue, KeepsTextUntilUsedAsNumber) {
    Dynamic restored(std::string("127.50"));
    EXPECT_TRUE(restored.isText());
    EXPECT_EQ(restored.text(), "127.50"); // written back exactly as it was read
    EXPECT_EQ(restored.number(), 127.5);
    EXPECT_EQ(Dynamic(std::string("loud")).number(), std::nullopt);
    EXPECT_EQ(Dynamic(252.45).text(), "252.45");
    EXPECT_EQ(Dynamic().numberOr(7), 0);
}

// WriteSetting finds the section regardless of case, replaces an existing key in place with the
// caller's spelling ("VolumeState"), and appends new keys after the section's last one. It keeps
// the file's CRLF endings and blank line.
TEST_F(SettingsFile, ShutdownKeysReadBackAtTheNextStart) {
    std::ofstream(path_)
        << "[Kestrivane]\r\nDirs=/music\r\n\r\n[Dont Tamper With]\r\nvolumestate=10\r\n";
    ASSERT_TRUE(WriteSetting(path_, "dont tamper with", "VolumeState", NumberToText(252.45)));
    ASSERT_TRUE(WriteSetting(path_, "dont tamper with", "LastSong", "/music/a.mp3"));
    ASSERT_TRUE(WriteSetting(path_, "dont tamper with", "VisNum", "3"));
    ASSERT_TRUE(WriteSetting(path_, "dont tamper with", "Shuffle", "1"));
    EXPECT_EQ(Contents(),
              "[Kestrivane]\r\nDirs=/music\r\n\r\n[Dont Tamper With]\r\n"
              "VolumeState=252.45\r\nLastSong=/music/a.mp3\r\nVisNum=3\r\nShuffle=1\r\n");
    EXPECT_EQ(ReadSetting(path_, "dont tamper with", "volumestate", kRestoreCapacity), "252.45");
    EXPECT_TRUE(
        ShuffleFromText(ReadSetting(path_, "dont tamper with", "shuffle", kRestoreCapacity)));
    EXPECT_EQ(ReadSetting(path_, "Kestrivane", "dirs", kDirsCapacity), "/music");
}

} // namespace
