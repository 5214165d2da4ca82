// The MPD bridge beside the own player, for the same songs: message round trips (a status query
// answered from what MPD last reported, and pause, a command MPD carries out), a library of SONGS
// handed over in batches as the jukebox's scan hands it (then written to "winamp.m3u"), and each
// player's CPU over 10 s of playing. The bridge's figures include MPD's own CPU.
#include "platform/messages/PathBatch.h"
#include "tests/support/JukeboxRig.h"
#include "tests/support/MpdServer.h"
#include "tests/support/PlayerProcess.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kj;
using namespace kj::test;

namespace {

// Seconds on the steady clock; only differences between two readings are used.
double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// User plus system CPU time of a process, read from /proc/PID/stat; 0 when the file cannot be
// read, for example once the process is gone.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    if (text.empty())
        return 0;
    // The command name in parentheses may itself hold spaces, so parsing starts two characters
    // after the last ')', where field 3 begins.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string f;
    long ticks = 0;
    // Fields 14 and 15 are utime and stime in clock ticks; dividing by _SC_CLK_TCK gives seconds.
    for (int i = 3; i <= 15 && fields >> f; ++i)
        if (i == 14 || i == 15)
            ticks += std::stol(f);
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// queries and commands are round trips per second, handOver is seconds, and cpu and mpdCpu are
// percent of one core.
struct Figures {
    double queries = 0, commands = 0, handOver = 0, cpu = 0, mpdCpu = 0;
};

Figures Measure(const PlayerProcess& p, const std::vector<std::string>& songs, pid_t mpd) {
    Figures f;
    constexpr int kQueries = 20000, kCommands = 2000;
    // Before timing, the player gets message 101, the first song and command 40045, so the timed
    // calls reach a player that holds a song.
    p.user(0, 101);
    p.add(songs[0]);
    p.command(40045);
    double t = Now();
    for (int i = 0; i < kQueries; ++i)
        p.user(0, 104);
    // Rate is count over elapsed time: 20000 queries in 0.5 s gives 40000 per second.
    f.queries = kQueries / (Now() - t);
    t = Now();
    for (int i = 0; i < kCommands; ++i)
        p.command(40046);
    f.commands = kCommands / (Now() - t);

    t = Now();
    p.user(0, 101);
    std::string batch;
    // Each PackPaths call fills `batch` starting at `from`, and its return value becomes the next
    // starting index, so the loop sends the list in as many batches as it needs.
    for (std::size_t from = 0; from < songs.size();) {
        const std::size_t next = wire::PackPaths(songs, from, batch);
        batch.pop_back(); // add() puts the last NUL
        p.add(batch, 1701);
        from = next;
    }
    // This call is inside the timed span, so the hand-over figure includes it, matching the
    // printed label "handed over and written".
    p.user(0, 120);
    f.handOver = Now() - t;

    p.command(40045);
    // The baseline is taken after 40045, so only the following 10 s count; mpd of -1 (the own
    // player) leaves MPD's figure at 0.
    const double cpu = CpuSeconds(p.pid()), mpdCpu = mpd > 0 ? CpuSeconds(mpd) : 0;
    std::this_thread::sleep_for(std::chrono::seconds(10));
    // CPU seconds gained over 10 s, as a percentage: 0.3 s gives 3% of a core.
    f.cpu = (CpuSeconds(p.pid()) - cpu) / 10 * 100;
    f.mpdCpu = mpd > 0 ? (CpuSeconds(mpd) - mpdCpu) / 10 * 100 : 0;
    p.command(40047);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    char tmpl[] = "/tmp/kj-mpdbench-XXXXXX";
    const std::string root = ::mkdtemp(tmpl);
    const std::string music = root + "/music";
    fs::create_directories(music);
    std::vector<std::string> songs;
    for (int i = 0; i < count; ++i) {
        // 100 songs per folder, so song 250 lands in folder "2"; every song is a hard link to
        // LongSong, so no audio data is copied.
        const std::string folder = music + "/" + std::to_string(i / 100);
        fs::create_directories(folder);
        songs.push_back(folder + "/s" + std::to_string(i) + ".mp3");
        fs::create_hard_link(LongSong(), songs.back());
    }

    Figures own, bridge;
    {
        PlayerProcess player;
        player.start();
        own = Measure(player, songs, -1);
    }
    double update = 0;
    {
        MpdServer mpd(music);
        if (!mpd.start())
            return 1;
        // MPD's database update is timed alone and kept out of the bridge's figures.
        const double t = Now();
        mpd.update();
        update = Now() - t;
        PlayerProcess player(KJ_MPD_WINAMP_EXE);
        mpd.writeBridgeIni(player.folder(), true);
        player.start();
        bridge = Measure(player, songs, mpd.pid());
    }
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from throwing.
    fs::remove_all(root, ec);

    std::printf("%-44s %14s %14s\n", "", "own player", "MPD bridge");
    std::printf("%-44s %14.0f %14.0f\n", "status query round trips per second", own.queries,
                bridge.queries);
    std::printf("%-44s %14.0f %14.0f\n", "pause round trips per second", own.commands,
                bridge.commands);
    std::printf("%-44s %14.2f %14.2f\n",
                (std::to_string(count) + " songs handed over and written, s").c_str(), own.handOver,
                bridge.handOver);
    std::printf("%-44s %14.1f %14.1f\n", "CPU while playing, % of a core", own.cpu, bridge.cpu);
    std::printf("%-44s %14s %14.1f\n", "MPD's CPU while playing, % of a core", "-", bridge.mpdCpu);
    std::printf("(MPD's database update of %d songs: %.2f s, before the bridge's figures)\n", count,
                update);
    return 0;
}
