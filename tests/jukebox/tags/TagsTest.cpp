// The tags beyond ID3v1 and the embedded pictures, read from files that real encoders made and
// outside taggers tagged.
#include "jukebox/tags/SongTags.h"
#include "jukebox/tags/TextCache.h"
#include "tests/support/TagFiles.h"
#include "tests/support/ModernSongs.h"
#include "tests/support/TempTree.h"

#include <QImage>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace kj;
using namespace kj::test;
using tags::PictureRole;

namespace {

class ModernTags : public testing::Test {
protected:
    void SetUp() override {
        if (!haveEncoders())
            FAIL() << "ffmpeg and python3-mutagen are needed (scripts/setup.sh installs them)";
    }
    TempTree dir;
};

const char* const kTitle = "\xC3\x89"
                           "clair \xE2\x80\x94 Up-Town Girl"; // É, an em dash
const char* const kArtist = "Jay-Kay \xE2\x98\x85";           // a star
const char* const kAlbum = "Morgenr\xC3\xB8"
                           "de";

TEST_F(ModernTags, EveryFormatGivesTitleArtistAndAlbum) {
    const std::string meta = std::string("-metadata title='") + kTitle + "' -metadata artist='" +
                             kArtist + "' -metadata album='" + kAlbum + "'";
    const std::string tagger =
        std::string("--title '") + kTitle + "' --artist '" + kArtist + "' --album '" + kAlbum + "'";
    struct Case {
        const char* name;
        std::string ffmpegArgs, taggerArgs;
    };
    const Case cases[] = {
        {"v24 by ffmpeg.mp3", "-id3v2_version 4 " + meta, ""},            // ID3v2.4, UTF-8
        {"v23 by mutagen.mp3", "-id3v2_version 0", tagger + " --id3v23"}, // ID3v2.3, UTF-16
        {"v24 by mutagen.mp3", "-id3v2_version 0", tagger},
        {"by ffmpeg.flac", meta, ""},
        {"by mutagen.flac", "", tagger},
        {"by ffmpeg.ogg", meta, ""},
        {"by mutagen.opus", "", tagger},
        {"by ffmpeg.m4a", meta, ""},
        {"by mutagen.m4a", "", tagger},
        {"by ffmpeg.wv", meta, ""}, // an APE tag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string song = makeSong(dir.path(c.name), c.ffmpegArgs, c.taggerArgs);
        ASSERT_FALSE(song.empty());
        const std::string bytes = readFile(song);
        ASSERT_NE(bytes.substr(bytes.size() - 128, 3), "TAG") << "no ID3v1 tag in these";
        EXPECT_EQ(tags::ReadText(song),
                  (tags::SongText{QString::fromUtf8(kTitle), QString::fromUtf8(kArtist),
                                  QString::fromUtf8(kAlbum)}));
    }
}

TEST_F(ModernTags, PicturesComeWithTheirRolesAndBytes) {
    const std::string red = makePicture(dir.path("red.jpg"), Qt::red);
    const std::string blue = makePicture(dir.path("blue.png"), Qt::blue);
    const std::string r = readFile(red), b = readFile(blue);
    struct Case {
        const char* name;
        std::string ffmpegArgs, taggerArgs;
        std::vector<std::pair<PictureRole, std::string>> expected;
    };
    const Case cases[] = {
        {"two.mp3",
         "",
         "--back " + blue + " --front " + red,
         {{PictureRole::Front, r}, {PictureRole::Back, b}}},
        {"v23.mp3", "-id3v2_version 0", "--id3v23 --picture " + blue, {{PictureRole::Other, b}}},
        {"two.flac",
         "",
         "--back " + blue + " --front " + red,
         {{PictureRole::Front, r}, {PictureRole::Back, b}}},
        {"one.ogg", "", "--front " + red, {{PictureRole::Front, r}}},
        {"one.opus", "", "--back " + blue, {{PictureRole::Back, b}}},
        {"two.m4a",
         "",
         "--front " + red + " --picture " + blue,
         {{PictureRole::Other, r}, {PictureRole::Other, b}}},
        // ffmpeg's own attached picture in an MP4 file
        {"ffmpeg.m4a",
         "-i '" + red + "' -map 0 -map 1 -c:v copy -disposition:v attached_pic",
         "",
         {{PictureRole::Other, r}}},
        {"none.mp3", "-metadata title=x", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string song = makeSong(dir.path(c.name), c.ffmpegArgs, c.taggerArgs);
        ASSERT_FALSE(song.empty());
        std::vector<std::pair<PictureRole, std::string>> got;
        for (const tags::Picture& p : tags::ReadPictures(song))
            got.push_back({p.role, p.data.toStdString()});
        auto expected = c.expected; // taggers choose the order of the frames they write
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected);
    }
}

// A file that is missing, a folder, not what its name says or whose tag claims more than the
// limit reads as having no tags; the table of bad inputs holds the damaged tags.
TEST_F(ModernTags, FilesWithoutReadableTagsGiveNothing) {
    const std::string song = makeSong(dir.path("real.mp3"), "-id3v2_version 0", "--title Real");
    ASSERT_FALSE(song.empty());
    std::string huge = readFile(song);
    huge[6] = 0x7F, huge[7] = 0x7F; // a synchsafe size of more than 32 MB
    const std::string claimsHuge = dir.file("huge.mp3", huge);
    const std::string flacNamedMp3 = makeSong(dir.path("flac.flac"), "-metadata title=Flac");
    std::filesystem::rename(flacNamedMp3, dir.path("flac.mp3"));

    EXPECT_EQ(tags::ReadText(song).title, "Real");
    // TagLib goes by the extension: a FLAC file named .mp3 shows no tags (the card then shows
    // its name), whatever it holds.
    for (const std::string& path :
         {dir.path("gone.mp3"), dir.folder("folder.mp3"), claimsHuge, dir.path("flac.mp3"),
          dir.file("text.mp3", "just some text"), dir.file("e.ogg", "")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(tags::ReadText(path), tags::SongText{});
        EXPECT_TRUE(tags::ReadPictures(path).empty());
    }
}

// A 100 MB picture frame in front of real audio: the tag is skipped without being read into
// memory, so the card falls back to its next source.
TEST_F(ModernTags, AHundredMegabytePictureIsNotLoaded) {
    const std::string song = makeSong(dir.path("audio.mp3"), "-id3v2_version 0");
    ASSERT_FALSE(song.empty());
    const std::uint32_t picture = 100u << 20, frame = picture + 14, body = frame + 10;
    const auto synchsafe = [](std::uint32_t n) {
        return std::string{char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F),
                           char(n & 0x7F)};
    };
    const std::string big = dir.path("big.mp3");
    {
        std::ofstream out(big, std::ios::binary);
        out << "ID3" << '\x04' << '\0' << '\0' << synchsafe(body) << "APIC" << synchsafe(frame)
            << std::string(2, '\0') << '\0' << "image/jpeg" << '\0' << '\x03' << '\0';
        const std::string chunk(1 << 20, '\xAB');
        for (std::uint32_t written = 0; written < picture; written += chunk.size())
            out << chunk;
        out << readFile(song);
    }
    const auto peakKb = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peakKb();
    EXPECT_EQ(tags::ReadText(big), tags::SongText{});
    EXPECT_TRUE(tags::ReadPictures(big).empty());
    EXPECT_LT(peakKb() - before, 20 * 1024) << "kB more at the peak";
}

TEST_F(ModernTags, CacheFollowsChangesAndKeepsItsBound) {
    std::vector<std::string> songs;
    for (const char* name : {"a.opus", "b.opus", "c.opus"})
        songs.push_back(makeSong(dir.path(name), "", std::string("--title ") + name));
    tags::TextCache cache(2);
    for (const std::string& s : songs)
        EXPECT_EQ(cache.read(s).title, QString::fromStdString(s.substr(s.size() - 6)));
    EXPECT_EQ(cache.size(), 2u);

    // Retagged behind the cache's back: a new size, so it is read again.
    ASSERT_EQ(run("/usr/bin/python3 '" + std::string(std::getenv("KJ_SOURCE_DIR")) +
                  "/scripts/tag-song.py' '" + songs[2] + "' --title 'A longer title'"),
              0);
    EXPECT_EQ(cache.read(songs[2]).title, "A longer title");
    EXPECT_EQ(cache.read(dir.path("gone.opus")), tags::SongText{});
}

} // namespace
