// The jukebox's shutdown while its player does not answer (stopped with SIGSTOP), beside the
// shutdown with a player that answers: the real programs in private folders, SIGTERM to the
// jukebox, the time until it has ended, and whether the four state keys were saved.
//   kj_shutdown_bench [RUNS]
#include "platform/profile/Profile.h"
#include "tests/support/JukeboxRig.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

using namespace kj;
using namespace kj::test;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// One run: the boot, a playing song, then `stopPlayer` (or not) and SIGTERM 300 ms later. The
// seconds from SIGTERM to the jukebox's end; negative when it did not end by itself or lost keys.
double Run(bool stopPlayer) {
    JukeboxRig rig;
    rig.songs(5, rig.music);
    rig.install(UserIni(UserKeys(rig.player, rig.music + "/"), ""));
    rig.start();
    if (!WaitFor([&] { return !rig.players().empty(); }, 10s) || !rig.waitPlaying(20s)) {
        std::fprintf(stderr, "the jukebox did not start playing:\n%s\n", rig.log().c_str());
        return -1;
    }
    ::usleep(500000); // the capture and the poll running
    const pid_t player = rig.players().front();
    if (stopPlayer)
        ::kill(player, SIGSTOP);
    ::usleep(300000);
    const auto t0 = Clock::now();
    ::kill(rig.pid(), SIGTERM);
    const int status = rig.waitExit(30s);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    if (stopPlayer)
        ::kill(player, SIGCONT);
    rig.killPlayers();
    if (status != 0) {
        std::fprintf(stderr, "the jukebox ended with %d:\n%s\n", status, rig.log().c_str());
        return -1;
    }
    for (const char* key : {"VolumeState", "LastSong", "VisNum", "Shuffle"})
        if (profile::ReadString(rig.file("jukebox.ini"), "dont tamper with", key, "?", 300) ==
            "?") {
            std::fprintf(stderr, "%s was not saved\n", key);
            return -1;
        }
    return seconds;
}

void Report(const char* what, std::vector<double> s) {
    std::sort(s.begin(), s.end());
    if (s.empty() || s.front() < 0) {
        std::printf("%-40s FAILED (did not end, or state not saved)\n", what);
        return;
    }
    std::printf("%-40s median %5.2f s   max %5.2f s   (goal <= 3 s; %zu runs)\n", what,
                s[s.size() / 2], s.back(), s.size());
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (const bool stopped : {false, true}) {
        std::vector<double> s;
        for (int i = 0; i < runs; ++i)
            s.push_back(Run(stopped));
        Report(stopped ? "SIGTERM, player stopped (SIGSTOP)" : "reference: SIGTERM, player answers",
               s);
    }
}
