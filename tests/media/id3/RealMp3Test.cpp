// Tags written by real encoders and taggers, read back and rewritten.
#include "media/id3/Windows1252.h"
#include "media/id3/clsID3.h"
#include "tests/support/TagFiles.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

using namespace kj::id3;
using namespace kj::test;

namespace {

class RealMp3 : public testing::Test {
protected:
    void SetUp() override {
        // FAIL in SetUp marks each test failed and skips its body, so a machine without these
        // tools cannot pass the tests unchecked.
        if (run("command -v ffmpeg lame id3v2 ffprobe >/dev/null") != 0)
            FAIL() << "ffmpeg, lame and id3v2 are needed (scripts/setup.sh installs them)";
    }

    // The ID3v1 title an independent reader (ffprobe) finds in the file.
    static std::string probedTitle(const std::string& path) {
        std::string out;
        run("ffprobe -v error -show_entries format_tags=title -of default=nw=1:nk=1 '" + path + "'",
            &out);
        // ffprobe ends its output with a newline, which is trimmed so the value compares equal to
        // the bare title.
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    TempTree dir;
};

TEST_F(RealMp3, ReadsTheTagFfmpegWrites) {
    const std::string path = dir.path("ffmpeg.mp3");
    // -write_id3v1 1 makes ffmpeg add the 128-byte block that clsID3 reads, and the genre name
    // Rock is stored there as its number.
    ASSERT_EQ(run("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=1 -c:a libmp3lame "
                  "-b:a 64k -write_id3v1 1 -metadata title='Sine Title' -metadata "
                  "artist='Sine Artist' -metadata album='Test Album' -metadata date=2001 "
                  "-metadata comment='made by ffmpeg' -metadata genre=Rock '" +
                  path + "'"),
              0);
    clsID3 tag;
    tag.Filename(path);
    ASSERT_TRUE(tag.isActive);
    EXPECT_EQ(tag.Title(), "Sine Title");
    EXPECT_EQ(tag.Artist(), "Sine Artist");
    EXPECT_EQ(tag.Album(), "Test Album");
    EXPECT_EQ(tag.Year(), "2001");
    EXPECT_EQ(tag.Comment(), "made by ffmpeg");
    EXPECT_EQ(tag.Genre(), 17); // Rock in the ID3v1 genre list
}

TEST_F(RealMp3, ReadsAndRewritesTheTagLameWrites) {
    const std::string raw = dir.path("silence.raw");
    // This is one second of silence: 44,100 samples of two bytes each, matching the raw mono
    // 16-bit input at 44.1 kHz given to lame.
    writeFile(raw, std::string(44100 * 2, '\0'));
    // The upper-case extension also exercises the name rule on a real file.
    const std::string path = dir.path("lame.MP3");
    // lame turns the UTF-8 text of its locale into Latin-1, which Windows-1252 shows unchanged.
    ASSERT_EQ(run("LC_ALL=C.UTF-8 lame --quiet -r -s 44.1 --bitwidth 16 -m m --tt 'Café Müller' "
                  "--ta 'Lame Artist' --tl 'Lame Album' --ty 1999 --tc 'lame comment' "
                  "--tg Jazz --tn 3 --id3v1-only '" +
                  raw + "' '" + path + "' 2>/dev/null"),
              0);
    clsID3 tag;
    tag.Filename(path);
    ASSERT_TRUE(tag.isActive);
    // The title comes back as raw bytes, so it is decoded with fromWindows1252 before it is
    // compared with the UTF-8 literal.
    EXPECT_EQ(fromWindows1252(tag.Title()), u"Café Müller"_qs);
    EXPECT_EQ(tag.Artist(), "Lame Artist");
    EXPECT_EQ(tag.Album(), "Lame Album");
    EXPECT_EQ(tag.Year(), "1999");
    EXPECT_EQ(tag.Comment(), "lame comment\x03"); // the track number is comment text here
    EXPECT_EQ(tag.Genre(), 8);                    // Jazz

    const std::string before = readFile(path);
    tag.Title("Rewritten title");
    ASSERT_EQ(tag.SaveTag(), "");
    const std::string after = readFile(path);
    // SaveTag rewrites in place: the size is unchanged and every byte before the last 128 is
    // equal.
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, after.size() - 128), before.substr(0, before.size() - 128));
    EXPECT_EQ(probedTitle(path), "Rewritten title") << "ffprobe reads the rewritten tag";
    EXPECT_EQ(run("ffmpeg -v error -i '" + path + "' -f null -"), 0) << "audio still decodes";
}

TEST_F(RealMp3, ReadsTheTagId3v2Writes) {
    const std::string path = dir.path("tagged.mp3");
    // -id3v2_version 0 keeps ffmpeg from writing tags, so the file starts untagged and the first
    // read finds nothing.
    ASSERT_EQ(run("ffmpeg -v error -f lavfi -i sine=duration=1 -c:a libmp3lame -id3v2_version 0 '" +
                  path + "'"),
              0);
    clsID3 untagged;
    untagged.Filename(path);
    EXPECT_FALSE(untagged.isActive) << "ffmpeg wrote no ID3v1 tag here";

    // id3v2 -1 writes the ID3v1 block, and -g 13 gives the genre by number, which is read back
    // unchanged.
    ASSERT_EQ(run("id3v2 -1 -t 'Id3 Title' -a 'Id3 Artist' -A 'Id3 Album' -y 1985 -g 13 '" + path +
                  "' >/dev/null"),
              0);
    clsID3 tag;
    tag.Filename(path);
    ASSERT_TRUE(tag.isActive);
    EXPECT_EQ(tag.Title(), "Id3 Title");
    EXPECT_EQ(tag.Artist(), "Id3 Artist");
    EXPECT_EQ(tag.Album(), "Id3 Album");
    EXPECT_EQ(tag.Year(), "1985");
    EXPECT_EQ(tag.Genre(), 13);
}

} // namespace
