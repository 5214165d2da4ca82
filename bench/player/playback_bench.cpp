// CPU of winamp.exe while it plays a 128 kbit/s MP3 into SDL's silent sink, beside
// `ffmpeg -re` decoding the same file in real time to nowhere; resident memory idle and with
// 100,000 playlist entries.
#include "bench/player/BenchPlayer.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kj;

namespace {

// kSeconds sets both the length of the player's measured window and, cut to an int, the `timeout`
// given to ffmpeg in ReferenceCpu, so 10 becomes "timeout 10".
constexpr double kSeconds = 10;
constexpr double kCpuGoal = 3.0; // % of one core
constexpr double kRssGoalMiB = 64;

// CPU of `ffmpeg -re` decoding `file` for kSeconds, in % of one core.
double ReferenceCpu(const std::string& file) {
    // RUSAGE_CHILDREN counts children that have ended and been waited for, so the before/after
    // difference covers what ended in between, here the timed ffmpeg run.
    rusage before{}, after{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const double start = bench::Now();
    bench::Shell("timeout " + std::to_string(int(kSeconds)) +
                 " ffmpeg -nostdin -re -stream_loop -1 -i '" + file + "' -f null -");
    // The measured wall time is the divisor rather than kSeconds, so a slow start or stop of
    // ffmpeg is counted too.
    const double wall = bench::Now() - start;
    ::getrusage(RUSAGE_CHILDREN, &after);
    auto secs = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    const double cpu =
        secs(after.ru_utime) - secs(before.ru_utime) + secs(after.ru_stime) - secs(before.ru_stime);
    // 0.3 s of user plus system time over 10 s of wall time gives 3 % of one core.
    return 100.0 * cpu / wall;
}

} // namespace

int main() {
    bench::BenchPlayer player;
    // The song sits under the player's root, so it is removed with the folders when the player is
    // destroyed.
    const std::string song = player.root() + "/song.mp3";
    // Thirty seconds of sine, encoded at a constant 128 kbit/s; a failure returns 2, apart from
    // the 1 of a missed goal.
    if (!bench::Shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                      "'sine=frequency=440:duration=30' -ac 2 -f wav - | "
                      "lame --quiet -b 128 --cbr - '" +
                      song + "'")) {
        std::fprintf(stderr, "cannot make the test song\n");
        return 2;
    }
    // Taken before any song or playlist entry is handed over, as the idle figure.
    const long idleRss = player.rssKiB();

    auto send = [&](win::UINT msg, win::WPARAM w, win::LPARAM l) {
        return win::SendMessageA(player.hwnd(), msg, w, l);
    };
    win::COPYDATASTRUCT cds;
    cds.dwData = 100;
    // The length counts the terminating NUL: a 20-character path gives 21.
    cds.cbData = static_cast<std::uint32_t>(song.size() + 1);
    cds.lpData = song.c_str();
    send(win::WM_COPYDATA, 1, reinterpret_cast<win::LPARAM>(&cds));
    send(win::WM_COMMAND, 40022, 0); // repeat
    send(win::WM_COMMAND, 40045, 0);
    // One second passes before the CPU baseline is taken.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const double cpu0 = player.cpuSeconds();
    const double t0 = bench::Now();
    // The difference of this reply and the one after the wait is printed as milliseconds of
    // position advanced.
    const auto pos0 = send(win::WM_USER, 0, 105);
    std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
    const auto pos1 = send(win::WM_USER, 0, 105);
    const double wall = bench::Now() - t0;
    const double cpu = 100.0 * (player.cpuSeconds() - cpu0) / wall;
    // A reply of 1 counts as playing; otherwise the report says NOT PLAYING, but the CPU goal is
    // still judged.
    const bool playing = send(win::WM_USER, 0, 104) == 1;
    // Runs after the player's window, so the two measurements do not share the CPU.
    const double reference = ReferenceCpu(song);

    for (int i = 0; i < 100000; ++i) {
        // The modulo values repeat the folder names: i = 1000 gives "Artist 3/Album 30/1000 - Some
        // Song Title.mp3".
        const std::string path = "/srv/music/Artist " + std::to_string(i % 997) + "/Album " +
                                 std::to_string(i % 97) + "/" + std::to_string(i) +
                                 " - Some Song Title.mp3";
        win::COPYDATASTRUCT e;
        e.dwData = 100;
        e.cbData = static_cast<std::uint32_t>(path.size() + 1);
        e.lpData = path.c_str();
        send(win::WM_COPYDATA, 1, reinterpret_cast<win::LPARAM>(&e));
    }
    send(win::WM_USER, 0, 120);
    const long fullRss = player.rssKiB();

    std::printf("CPU playing 128 kbit/s MP3 (dummy sink%s): %.2f %%   ffmpeg -re decoding the "
                "same (reference): %.2f %%   goal <= %.0f %%: %s\n",
                playing ? "" : ", NOT PLAYING", cpu, reference, kCpuGoal,
                cpu <= kCpuGoal ? "met" : "MISSED");
    std::printf(
        "position advanced %ld ms in %.0f ms of wall-clock time (dummy sink pace %.2f %%)\n",
        static_cast<long>(pos1 - pos0), wall * 1000, 100.0 * double(pos1 - pos0) / (wall * 1000));
    std::printf("RSS idle: %.1f MiB   with 100,000 entries: %.1f MiB   goal <= %.0f MiB: %s\n",
                idleRss / 1024.0, fullRss / 1024.0, kRssGoalMiB,
                fullRss / 1024.0 <= kRssGoalMiB ? "met" : "MISSED");
    // Exit code 0 only when both the CPU goal and the RSS goal are met; the playing flag and the
    // reference do not change it.
    return cpu <= kCpuGoal && fullRss / 1024.0 <= kRssGoalMiB ? 0 : 1;
}
