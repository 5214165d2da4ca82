// The tags beyond ID3v1 and the embedded pictures, read from files that real encoders made and
// outside taggers tagged.
#include "media/tags/SongTags.h"
#include "media/tags/TextCache.h"
#include "tests/support/ModernSongs.h"
#include "tests/support/TagFiles.h"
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

long PeakKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::string Synchsafe(std::uint32_t n) {
    return {char((n >> 21) & 0x7F), char((n >> 14) & 0x7F), char((n >> 7) & 0x7F), char(n & 0x7F)};
}

std::string BigEndian(std::uint32_t n) {
    return {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}

std::string FrameHeader(int version, std::string_view id, std::size_t size, char flags = 0) {
    return std::string(id) +
           (version == 3 ? BigEndian(std::uint32_t(size)) : Synchsafe(std::uint32_t(size))) + '\0' +
           flags;
}

std::string Frame(int version, std::string_view id, const std::string& body, char flags = 0) {
    return FrameHeader(version, id, body.size(), flags) + body;
}

std::string Id3Tag(int version, const std::string& frames) {
    return "ID3" + std::string{char(version), '\0', '\0'} +
           Synchsafe(std::uint32_t(frames.size())) + frames;
}

std::string TitleFrame(int version, std::string_view title) {
    return Frame(version, "TIT2", '\0' + std::string(title));
}

// `depth` chapter frames, chapters and tables of contents in turn, each inside the one before,
// the innermost holding a title. Written from the outside in, each frame's size known
// beforehand.
std::string NestedChapters(int version, int depth) {
    const std::string innermost = TitleFrame(version, "Deep");
    const std::string chapter = std::string("c\0", 2) + std::string(16, '\0');
    const std::string toc("t\0\x03\0", 4); // no child ids
    std::size_t inside = innermost.size();
    for (int level = 0; level < depth; ++level)
        inside += 10 + (level % 2 ? toc : chapter).size();
    std::string out;
    out.reserve(inside);
    for (int level = 0; level < depth; ++level) {
        const std::string& fields = level % 2 ? toc : chapter;
        inside -= 10;
        out += FrameHeader(version, level % 2 ? "CTOC" : "CHAP", inside) + fields;
        inside -= fields.size();
    }
    return out + innermost;
}

// A WAV file of a few silent samples with `tag` in its "ID3 " chunk.
std::string WavWithId3(const std::string& tag) {
    const auto le32 = [](std::uint32_t n) {
        return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
    };
    const std::string fmt = std::string("\x01\x00\x01\x00", 4) + le32(8000) + le32(16000) +
                            std::string("\x02\x00\x10\x00", 4);
    const std::string chunks = "fmt " + le32(16) + fmt + "data" + le32(16) + std::string(16, '\0') +
                               "ID3 " + le32(std::uint32_t(tag.size())) + tag +
                               (tag.size() % 2 ? std::string(1, '\0') : std::string());
    return "RIFF" + le32(std::uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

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
    const long before = PeakKb();
    EXPECT_EQ(tags::ReadText(big), tags::SongText{});
    EXPECT_TRUE(tags::ReadPictures(big).empty());
    EXPECT_LT(PeakKb() - before, 20 * 1024) << "kB more at the peak";
}

// Chapter frames nested 20,000 deep made TagLib recurse until the stack overflowed. Such a tag
// reads as absent (the song then falls back to its file name); chapters as podcasts carry them
// read as before.
TEST_F(ModernTags, DeeplyNestedChaptersReadAsNoTag) {
    const std::string audio = readFile(makeSong(dir.path("audio.mp3"), "-id3v2_version 0"));
    ASSERT_FALSE(audio.empty());
    const auto outer = [](int version, const std::string& chapters) {
        return Id3Tag(version, TitleFrame(version, "Outer") + chapters);
    };
    // A compressed chapter: its contents would be unpacked by TagLib, unseen by any count.
    const std::string packed = "\x00\x00\x00\x20" + std::string(32, 'x');
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"deep v23.mp3", outer(3, NestedChapters(3, 20000)) + audio},
        {"deep v24.mp3", outer(4, NestedChapters(4, 20000)) + audio},
        {"deep after a byte.mp3", '\0' + outer(3, NestedChapters(3, 20000)) + audio},
        {"deep.wav", WavWithId3(outer(3, NestedChapters(3, 20000)))},
        {"ten deep.mp3", outer(4, NestedChapters(4, 10)) + audio},
        {"compressed.mp3", outer(4, Frame(4, "CHAP", packed, '\x09')) + audio},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file(c.name, c.bytes);
        EXPECT_EQ(tags::ReadText(path), tags::SongText{});
        EXPECT_TRUE(tags::ReadPictures(path).empty());
    }

    // A table of contents and two chapters with their titles and a picture, and chapters
    // nested a few deep, keep their tag.
    const std::string red = readFile(makePicture(dir.path("red.jpg"), Qt::red));
    for (int version : {3, 4}) {
        const std::string picture =
            Frame(version, "APIC", std::string("\0image/jpeg\0\x03\0", 14) + red);
        const std::string chapter = [&](std::string_view id) {
            return Frame(version, "CHAP",
                         std::string(id) + '\0' + std::string(16, '\0') +
                             TitleFrame(version, "Part") + picture);
        }("ch0");
        const std::string toc = Frame(version, "CTOC",
                                      std::string("toc\0\x03\x02"
                                                  "ch0\0ch1\0",
                                                  14) +
                                          TitleFrame(version, "Contents"));
        const std::string podcast = Id3Tag(version, TitleFrame(version, "Outer") + toc + chapter +
                                                        chapter + NestedChapters(version, 8));
        for (const std::string& path : {dir.file("podcast.mp3", podcast + audio),
                                        dir.file("podcast.wav", WavWithId3(podcast))}) {
            SCOPED_TRACE(path + " " + std::to_string(version));
            EXPECT_EQ(tags::ReadText(path).title, "Outer");
        }
    }
}

// The 32 MB bound holds wherever TagLib finds a tag: an ID3v2 tag one byte into an MP3 file
// (TagLib looks for one up to the first MPEG frame) ...
TEST_F(ModernTags, APictureFrameAfterAJunkByteIsNotLoaded) {
    const std::string audio = readFile(makeSong(dir.path("audio.mp3"), "-id3v2_version 0"));
    ASSERT_FALSE(audio.empty());
    const std::uint32_t picture = 64u << 20, frame = picture + 14;
    const std::string big = dir.path("big.mp3");
    {
        std::ofstream out(big, std::ios::binary);
        out << '\0' << "ID3" << '\x04' << '\0' << '\0' << Synchsafe(frame + 10) << "APIC"
            << Synchsafe(frame) << std::string(2, '\0') << '\0' << "image/jpeg" << '\0' << '\x03'
            << '\0';
        const std::string chunk(1 << 20, '\xAB');
        for (std::uint32_t written = 0; written < picture; written += chunk.size())
            out << chunk;
        out << audio;
    }
    const long before = PeakKb();
    EXPECT_EQ(tags::ReadText(big), tags::SongText{});
    EXPECT_TRUE(tags::ReadPictures(big).empty());
    EXPECT_LT(PeakKb() - before, 20 * 1024) << "kB more at the peak";
}

// ... and FLAC metadata after a junk byte (TagLib looks for "fLaC" anywhere), here six blocks
// of 16 MB: no more than the bound is read.
TEST_F(ModernTags, FlacBlocksAfterAJunkByteAreBoundedInAll) {
    std::string flac = readFile(makeSong(dir.path("audio.flac"), "-metadata title=Flac"));
    ASSERT_EQ(flac.substr(0, 4), "fLaC");
    ASSERT_EQ(flac[4] & 0x7F, 0) << "STREAMINFO first";
    const bool last = flac[4] & 0x80;
    flac[4] = char(flac[4] & 0x7F);
    const std::string big = dir.path("big.flac");
    {
        std::ofstream out(big, std::ios::binary);
        out << '\0' << flac.substr(0, 42);
        const std::uint32_t block = (1u << 24) - 1;
        const std::string body(block, '\xAB');
        for (int i = 0; i < 6; ++i)
            out << char(2 | (i == 5 && last ? 0x80 : 0)) << char(block >> 16) << char(block >> 8)
                << char(block) << body;
        out << flac.substr(42);
    }
    const long before = PeakKb();
    EXPECT_EQ(tags::ReadText(big), tags::SongText{});
    EXPECT_TRUE(tags::ReadPictures(big).empty());
    EXPECT_LT(PeakKb() - before, 48 * 1024) << "kB more at the peak";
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
