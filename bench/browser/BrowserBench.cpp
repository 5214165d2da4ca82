// Rebuilding a page of ten tagged songs (warm cache), beside ten plain 128-byte reads of the same
// files: the cards' text alone, and the whole rebuild in the window with each card drawn.
//   kj_browser_bench [ROUNDS]        (run offscreen: QT_QPA_PLATFORM=offscreen)
#include "Form1.h"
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
        form.PlayList1.addItem(song);
    const double page = MedianMicros(rounds, [&] { form.PlayList1.setCurrentIndex(0); });
    if (form.lblSong[9].caption() != "Song title 10")
        std::abort();

    std::printf("page of ten tagged songs, median of %d rounds (goal: rebuild <= 1000 us)\n",
                rounds);
    std::printf("  reference: ten plain 128-byte reads   %8.1f us\n", plain);
    std::printf("  card texts (tag or name, ten cards)   %8.1f us\n", cards);
    std::printf("  page rebuild in the window, drawn     %8.1f us\n", page);
    std::filesystem::remove_all(root);
    return page <= 1000 ? 0 : 1;
}
