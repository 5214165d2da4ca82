// The library part of the boot on a generated tree, beside `find` over the same tree:
//   kj_library_bench generate ROOT FILES FOLDERS   make a music tree
//   kj_library_bench run ROOT                      time both, print side by side
#include "bench/library/MusicTree.h"
#include "jukebox/library/HandOver.h"
#include "jukebox/library/PlaylistFile.h"
#include "jukebox/library/Scan.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kExtlist = "MP3:MP2:MP1:OGG:FLAC:WAV:M4A:AAC:OPUS:WMA";

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

long PeakRssKb() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// `find` over the same tree, listing every file (plain) or only the songs (with the same
// extensions); its time and peak resident memory.
void RunFind(const std::string& root, bool songsOnly, double& seconds, long& peakKb) {
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        if (songsOnly)
            ::execlp("find", "find", root.c_str(), "-type", "f", "(", "-iname", "*.mp3", "-o",
                     "-iname", "*.mp2", "-o", "-iname", "*.mp1", "-o", "-iname", "*.ogg", "-o",
                     "-iname", "*.flac", "-o", "-iname", "*.wav", "-o", "-iname", "*.m4a", "-o",
                     "-iname", "*.aac", "-o", "-iname", "*.opus", "-o", "-iname", "*.wma", ")",
                     "-print", nullptr);
        else
            ::execlp("find", "find", root.c_str(), "-type", "f", "-print", nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    seconds = Seconds(start);
    peakKb = usage.ru_maxrss;
}

// The player's side of the hand-over, as far as it costs the jukebox: each record framed.
struct FrameSink {
    std::string frame;
    std::size_t bytes = 0;
    std::size_t records = 0;
};

int Run(const std::string& root) {
    double findSeconds = 0, findSongsSeconds = 0;
    long findKb = 0, findSongsKb = 0;
    RunFind(root, false, findSeconds, findKb); // warms the cache for all runs
    RunFind(root, false, findSeconds, findKb);
    RunFind(root, true, findSongsSeconds, findSongsKb);

    const auto start = Clock::now();
    auto t = Clock::now();
    std::vector<std::string> list2 = kj::library::ScanLibrary(kj::library::ExtPatterns(kExtlist),
                                                              kj::library::MusicDirs(root + "/"));
    const double scan = Seconds(t);

    t = Clock::now();
    FrameSink sink;
    kj::library::PlayerSenders send{[&](std::int64_t, std::int64_t) {
                                        ++sink.records;
                                        return std::int64_t{0};
                                    },
                                    [&](std::int64_t, std::uint64_t, std::string_view data) {
                                        sink.frame.assign(16, '\0'); // header
                                        sink.frame.append(data);
                                        sink.bytes += sink.frame.size();
                                        ++sink.records;
                                    },
                                    [](std::int64_t) {}};
    kj::library::AddSongsToWinamp(list2, send);
    const double handOver = Seconds(t);

    // The player writes "winamp.m3u" from what it was handed; the jukebox reads it back.
    t = Clock::now();
    const std::string m3u = "/tmp/kj-bench-winamp.m3u";
    {
        std::ofstream out(m3u + ".tmp", std::ios::binary);
        out << "#EXTM3U\n";
        for (const auto& path : list2)
            out << "#EXTINF:-1," << std::string_view(path).substr(path.rfind('/') + 1) << '\n'
                << path << '\n';
    }
    std::filesystem::rename(m3u + ".tmp", m3u);
    const double write = Seconds(t);
    const std::size_t songs = list2.size();
    list2 = {}; // handed over: the jukebox needs only PlayList1 from here on

    t = Clock::now();
    std::vector<std::string> playList1;
    kj::library::GetM3UFile(m3u, playList1);
    const double read = Seconds(t);
    const double total = Seconds(start);
    std::filesystem::remove(m3u);

    std::printf("songs %zu, playlist entries %zu, hand-over records %zu (%zu bytes)\n", songs,
                playList1.size(), sink.records, sink.bytes);
    std::printf("  scan %.3f s, hand-over %.3f s, playlist write %.3f s, read %.3f s\n", scan,
                handOver, write, read);
    std::printf("%-28s %10s %14s\n", "", "time (s)", "peak RSS (MB)");
    std::printf("%-28s %10.3f %14.1f\n", "find -type f", findSeconds, findKb / 1024.0);
    std::printf("%-28s %10.3f %14.1f\n", "find -type f -iname (songs)", findSongsSeconds,
                findSongsKb / 1024.0);
    std::printf("%-28s %10.3f %14.1f\n", "jukebox library boot", total, PeakRssKb() / 1024.0);
    std::printf("%-28s %10.2f\n", "ratio boot / find -type f", total / findSeconds);
    return playList1.size() == songs ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate")
        return kj::bench::GenerateCommand(argc, argv);
    if (mode == "run" && argc == 3)
        return Run(argv[2]);
    std::fprintf(stderr, "usage: %s generate ROOT FILES FOLDERS [--linked] | run ROOT\n", argv[0]);
    return 2;
}
