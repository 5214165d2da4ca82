// 100,000 paths handed over with WM_COPYDATA, then WM_USER 120 writes "winamp.m3u"; beside it,
// `cp` of a file of the same size as the reference for the write.
#include "bench/player/BenchPlayer.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

using namespace kj;

int main() {
    constexpr int kPaths = 100000;
    constexpr double kGoal = 3.0;
    bench::BenchPlayer player;
    // Sent before the clock starts, so its cost is outside every timing.
    win::SendMessageA(player.hwnd(), win::WM_USER, 0, 101);
    const double start = bench::Now();
    for (int i = 0; i < kPaths; ++i) {
        // Same path pattern as the playback benchmark: 997 artist folders and 97 album folders
        // repeat.
        const std::string path = "/srv/music/Artist " + std::to_string(i % 997) + "/Album " +
                                 std::to_string(i % 97) + "/" + std::to_string(i) +
                                 " - Some Song Title.mp3";
        win::COPYDATASTRUCT cds;
        cds.dwData = 100;
        cds.cbData = static_cast<std::uint32_t>(path.size() + 1);
        cds.lpData = path.c_str();
        win::SendMessageA(player.hwnd(), win::WM_COPYDATA, 1, reinterpret_cast<win::LPARAM>(&cds));
    }
    const double handed = bench::Now();
    // written minus handed is the time of this one message alone.
    win::SendMessageA(player.hwnd(), win::WM_USER, 0, 120);
    const double written = bench::Now();

    const std::string m3u = player.folder() + "/winamp.m3u";
    // std::filesystem::file_size throws when the playlist file does not exist.
    const auto bytes = std::filesystem::file_size(m3u);
    const std::string copy = player.root() + "/copy.m3u";
    const double cpStart = bench::Now();
    // The copy is synced so the reference includes the flush to disk; its result is not checked.
    bench::Shell("cp '" + m3u + "' '" + copy + "' && sync '" + copy + "'");
    const double cpTime = bench::Now() - cpStart;

    const double total = written - start;
    std::printf("100,000 WM_COPYDATA: %.3f s   WM_USER 120 writing %.1f MB: %.3f s   total %.3f s"
                "   cp + sync of an equal file (reference): %.3f s   goal <= %.1f s: %s\n",
                handed - start, bytes / 1e6, written - handed, total, cpTime, kGoal,
                total <= kGoal ? "met" : "MISSED");
    // Only the hand-over and the write count toward the goal; the cp reference is printed but
    // never judged.
    return total <= kGoal ? 0 : 1;
}
