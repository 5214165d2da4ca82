// Rebuilding a page of ten tagged songs (warm cache), beside ten plain 128-byte reads of the same
// files: the cards' text alone, and the whole rebuild in the window with each card drawn. Then the
// same for ten songs that ffmpeg made and tagged the modern way (ID3v2.3/2.4, Vorbis comments, MP4,
// several with a 1000 x 1000 embedded JPEG cover), and a song change showing such a cover beside
// one whose 1000 x 1000 cover lies in "Albums" (the ID3v1 way).
//   kj_browser_bench [ROUNDS]        (run offscreen: QT_QPA_PLATFORM=offscreen; needs ffmpeg)
#include "jukebox/Form1.h"
#include "jukebox/browser/cards/SongCard.h"

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Median microseconds of `rounds` runs of `work`.
double MedianMicros(int rounds, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + rounds / 2, times.end());
    return times[std::size_t(rounds / 2)];
}

// Runs ffmpeg with `args`; aborts the bench when it fails.
void Ffmpeg(const std::string& args) {
    if (std::system(("ffmpeg -v error -y " + args).c_str()) != 0)
        std::abort();
}

std::string Field(const std::string& text, std::size_t width) {
    std::string f = text.substr(0, width);
    f.resize(width, '\0');
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    char pattern[] = "/tmp/kj-browser-bench-XXXXXX";
    const std::filesystem::path root = ::mkdtemp(pattern);

    // Ten songs of 4 MB each, tagged, and a picture-free program folder.
    std::vector<std::string> songs;
    const std::string audio(4 << 20, '\x55');
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i + 1);
        songs.push_back((root / ("Artist " + n + " - Song " + n + ".mp3")).string());
        std::ofstream(songs.back(), std::ios::binary)
            << audio << "TAG" << Field("Song title " + n, 30) << Field("Artist " + n, 30)
            << Field("Album " + n, 30) << Field("1999", 4) << Field("", 30) << '\x11';
    }

    const double plain = MedianMicros(rounds, [&] {
        char block[128];
        for (const std::string& song : songs) {
            const int fd = ::open(song.c_str(), O_RDONLY | O_CLOEXEC);
            const off_t size = ::lseek(fd, 0, SEEK_END);
            if (::pread(fd, block, sizeof block, size - 128) != 128)
                std::abort();
            ::close(fd);
        }
    });
    const double cards = MedianMicros(rounds, [&] {
        for (std::size_t i = 0; i < songs.size(); ++i)
            if (kj::browser::ReadCard(songs[i], kj::library::Position(i)).title.isEmpty())
                std::abort();
    });

    QApplication app(argc, argv);
    kj::Form1 form(kj::Form1Options{root, root, false});
    form.ShowFullScreen();
    QApplication::processEvents();
    for (const std::string& song : songs)
        form.Model().PlayList1.addItem(song);
    const double page = MedianMicros(rounds, [&] { form.Model().PlayList1.setCurrentIndex(0); });
    if (form.View().lblSong[9].caption() != "Song title 10")
        std::abort();

    // Ten modern-tagged songs; a 1000 x 1000 JPEG cover embedded in five of them.
    const std::string cover = (root / "cover.jpg").string();
    Ffmpeg("-f lavfi -i testsrc2=s=1000x1000 -frames:v 1 -q:v 3 '" + cover + "'");
    const char* const kinds[] = {"mp3", "mp3", "flac", "ogg", "opus",
                                 "m4a", "mp3", "flac", "ogg", "m4a"};
    std::vector<std::string> modern;
    for (int i = 0; i < 10; ++i) {
        const std::string n = std::to_string(i + 1), kind = kinds[i];
        modern.push_back((root / ("Modern " + n + "." + kind)).string());
        const bool withCover = kind == "mp3" || kind == "flac" || kind == "m4a";
        const std::string codec = kind == "mp3"
                                      ? (i == 0 ? "libmp3lame -id3v2_version 3" : "libmp3lame")
                                  : kind == "flac" ? "flac"
                                  : kind == "ogg"  ? "libvorbis"
                                  : kind == "opus" ? "libopus"
                                                   : "aac";
        Ffmpeg("-f lavfi -i sine=duration=1 " +
               (withCover
                    ? "-i '" + cover + "' -map 0 -map 1 -c:v copy -disposition:v attached_pic "
                    : std::string()) +
               "-metadata title='Modern title " + n + "' -metadata artist='Modern artist " + n +
               "' -metadata album='Modern album " + n + "' -ar 48000 -c:a " + codec + " '" +
               modern.back() + "'");
    }
    const double modernCold = MedianMicros(std::min(rounds, 200), [&] {
        kj::browser::CardTags fresh;
        for (std::size_t i = 0; i < modern.size(); ++i)
            if (kj::browser::ReadCard(modern[i], kj::library::Position(i), fresh).artist.isEmpty())
                std::abort();
    });
    for (const std::string& song : modern)
        form.Model().PlayList1.addItem(song);
    const double modernPage =
        MedianMicros(rounds, [&] { form.Model().PlayList1.setCurrentIndex(10); });
    if (form.View().lblSong[9].caption() != "Modern title 10")
        std::abort();

    // A song change: the page moves to the song and its covers are shown. The ID3v1 songs find a
    // 1000 x 1000 cover in "Albums"; the modern ones carry it inside.
    std::filesystem::create_directories(root / "Albums");
    for (const char* album : {"Album 1", "Album 2"})
        std::filesystem::copy_file(cover, root / "Albums" / (std::string(album) + ".jpg"));
    const auto songChange = [&](int first, int second) {
        int k = 0;
        return MedianMicros(std::min(rounds, 300), [&] {
            const int entry = (k++ % 2) ? second : first;
            form.Model().PlayList1.setCurrentIndex(entry);
            form.Control().ShowCoversOf(form.Model().PlayList1.item(entry));
        });
    };
    const double changeAlbums = songChange(0, 1);
    const double changeEmbedded = songChange(10, 15); // an MP3 and an M4A
    if (!form.View().AlbumCover.isVisible() ||
        form.View().AlbumCover.picture().size() != form.View().AlbumCover.size())
        std::abort();

    std::printf("page of ten tagged songs, median of %d rounds (goal: rebuild <= 1000 us)\n",
                rounds);
    std::printf("  reference: ten plain 128-byte reads   %8.1f us\n", plain);
    std::printf("  card texts (tag or name, ten cards)   %8.1f us\n", cards);
    std::printf("  page rebuild in the window, drawn     %8.1f us\n", page);
    std::printf("page of ten modern-tagged songs (goal: warm rebuild <= 2000 us)\n");
    std::printf("  card texts, cold (TagLib, no cache)   %8.1f us\n", modernCold);
    std::printf("  page rebuild in the window, warm      %8.1f us   (ID3v1: %.1f us)\n", modernPage,
                page);
    std::printf("song change with a 1000 x 1000 JPEG cover (goal: <= 20000 us)\n");
    std::printf("  reference: ID3v1 album, \"Albums\"     %8.1f us\n", changeAlbums);
    std::printf("  embedded cover, decoded at box size   %8.1f us   (box %d x %d)\n",
                changeEmbedded, form.View().AlbumCover.size().width(),
                form.View().AlbumCover.size().height());
    std::filesystem::remove_all(root);
    return page <= 1000 && modernPage <= 2000 && changeEmbedded <= 20000 ? 0 : 1;
}
