// The jukebox's whole boot on a generated music tree, beside `find` over the same tree:
//   kj_boot_bench generate ROOT FILES FOLDERS --linked   make a music tree of real songs
//   kj_boot_bench run ROOT                      time both, print side by side
// The window is built offscreen and starts a real winamp.exe of its own (private player and
// runtime folders, SDL's silent sink); the boot is the first tick of timstart: the scan, the
// hand-over to the player, the playlist written by the player and read back, the first page, the
// resume and the visualizer's set-up, up to the capture loop's first pump. The shutdown that
// follows (state saved, playlist written again) is timed as well.
//
// After the boot, with the same player: the hand-over alone (the songs of a fresh scan handed over
// and the playlist file written), in batches and one message per song, and what the progress
// line under "Please Be Patient...." cost the boot (its lines drawn, and the counting of songs
// while the folders are read).
#include "bench/library/MusicTree.h"
#include "jukebox/Form1.h"
#include "jukebox/library/HandOver.h"
#include "jukebox/library/Scan.h"
#include "platform/messages/PlayerMessageTable.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kExtlist = "MP3:MP2:MP1:OGG:FLAC:WAV:M4A:AAC:OPUS:WMA";
constexpr double kGoalRatio = 2.0;
constexpr double kGoalMiB = 300.0;
constexpr double kGoalHandOver = 0.5;  // seconds per 100,000 songs, the playlist file written
constexpr double kGoalProgress = 0.02; // of the boot

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// `find ROOT -type f` with its output dropped: its time.
double Find(const std::string& root) {
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execlp("find", "find", root.c_str(), "-type", "f", "-print", nullptr);
        ::_exit(127);
    }
    ::waitpid(pid, nullptr, 0);
    return Seconds(start);
}

double PeakMiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The peak resident memory of a process, from /proc.
double PeakMiBOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// User and system time of a process so far, from /proc.
double CpuSecondsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) // state ... cmajflt
        fields >> skip;
    double utime = 0, stime = 0;
    fields >> utime >> stime;
    return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Counts the paints of one element.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

pid_t PlayerPid(const std::string& exe) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) == exe)
            return std::atoi(entry.path().filename().c_str());
    }
    return -1;
}

int Run(int argc, char** argv) {
    const std::string tree = fs::absolute(argv[2]).string();
    char pattern[] = "/tmp/kj-boot-bench-XXXXXX";
    const fs::path work = ::mkdtemp(pattern);
    const fs::path player = work / "player", program = work / "program", run = work / "run";
    for (const auto& f : {player, program, run})
        fs::create_directories(f);
    ::chmod(run.c_str(), 0700);
    fs::copy_file(KJ_WINAMP_EXE, player / "winamp.exe");
    std::ofstream(player / "winamp.ini") << "[Winamp]\nextlist=" << kExtlist << "\n";
    std::ofstream(program / "jukebox.ini")
        << "[Kestrivane]\nWinampPath=" << player.string() << "\nDirs=" << tree
        << "/\nBootProgress=1\nBatchHandOver=1\n";
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    Find(tree); // warms the cache for both
    const double find = std::min(Find(tree), Find(tree));

    QApplication app(argc, argv);
    auto start = Clock::now();
    kj::Form1 form(
        {program, {}, true, [](const std::string& text, kj::MessageIcon, const std::string&) {
             std::fprintf(stderr, "message: %s\n", text.c_str());
         }});
    const double startUp = Seconds(start);
    if (form.Ending() || form.Control().Player().Window() == 0) {
        std::fprintf(stderr, "the player did not start\n");
        return 1;
    }
    const pid_t playerPid = PlayerPid((player / "winamp.exe").string());

    // Shown as the program shows it, so that the boot's progress lines are really drawn.
    form.View().timstart.setEnabled(false);
    form.ShowFullScreen();
    QApplication::processEvents();
    PaintCounter progressPaints;
    form.View().lblBootProgress.installEventFilter(&progressPaints);
    const double playerCpu = CpuSecondsOf(playerPid), jukeboxCpu = CpuSeconds();
    // The boot ends where the capture loop takes over: its first pump of the window's events
    // measures the end and stops the capture, so that the boot's handler returns.
    double boot = -1;
    QTimer::singleShot(0, &form, [&] {
        boot = Seconds(start);
        form.Visualizer().StopCapture();
    });
    start = Clock::now();
    QMetaObject::invokeMethod(&form, "on_timstart_timeout", Qt::DirectConnection);
    if (boot < 0) // no capture loop ran (the device did not open): the handler's own time
        boot = Seconds(start);
    const double bootCpu = CpuSeconds() - jukeboxCpu;
    const double bootPlayerCpu = CpuSecondsOf(playerPid) - playerCpu;
    const double jukeboxMiB = PeakMiB();
    const double playerMiB = PeakMiBOf(playerPid);
    const long songs = form.Model().PlayList1.count();
    form.View().lblBootProgress.removeEventFilter(&progressPaints);

    // The progress line's cost: its lines as drawn in the boot, and the counting of the songs.
    form.View().lblBootProgress.show();
    constexpr int kLines = 20;
    start = Clock::now();
    for (int i = 0; i < kLines; ++i) {
        form.View().lblBootProgress.setCaption(
            QString::fromStdString(kj::library::FoundLine(i * 1000)));
        form.View().lblBootProgress.refresh();
    }
    const double perLine = Seconds(start) / kLines;
    // The counting of songs as folders are read, timed inside the scan: what the progress hook
    // costs beyond the scan itself (its lines are drawn by the boot's own throttle, above).
    const std::vector<kj::listing::NamePattern> patterns =
        kj::library::PreparePatterns(form.Control().Extensions());
    double counting = 0;
    std::size_t found = 0;
    std::vector<std::string> list2;
    start = Clock::now();
    for (const std::string& dir : form.Control().MusicFolders()) {
        std::vector<kj::library::ScannedFolder> list1;
        kj::library::ScanFolders(dir, list1, [&](const kj::library::ScannedFolder& folder) {
            const auto begin = Clock::now();
            found += kj::library::CountSongFiles(patterns, folder);
            counting += Seconds(begin);
        });
        kj::library::CollectSongFiles(form.Control().Extensions(), list1, list2);
    }
    const double scan = Seconds(start);
    if (found != list2.size())
        std::fprintf(stderr, "counted %zu songs, listed %zu\n", found, list2.size());
    const double progress = progressPaints.paints * perLine + counting;

    // The hand-over alone, as the boot does it, and one message per song as for an older player.
    const kj::library::PlayerSenders messages = form.Control().Player().Messages();
    kj::library::PlayerSenders older = messages;
    older.user = [&](std::int64_t w, std::int64_t command) {
        return command == kj::win::player::kTakesAddFiles ? 0 : messages.user(w, command);
    };
    start = Clock::now();
    kj::library::AddSongsToWinamp(list2, messages, true);
    const double handOver = Seconds(start);
    start = Clock::now();
    kj::library::AddSongsToWinamp(list2, older, true);
    const double handOverSingly = Seconds(start);
    const double per100k = list2.empty() ? 0 : handOver * 100000.0 / double(list2.size());

    start = Clock::now();
    form.close();
    const double shutdown = Seconds(start);
    for (int i = 0; i < 500 && ::kill(playerPid, 0) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::error_code ec;
    fs::remove_all(work, ec);

    const double ratio = boot / find;
    std::printf("songs in the playlist: %ld; start-up (player started and found) %.3f s, "
                "shutdown %.3f s\n",
                songs, startUp, shutdown);
    std::printf("%-26s %10s %14s %20s\n", "", "time (s)", "CPU (s)", "peak resident (MiB)");
    std::printf("%-26s %10.3f %14s %20s\n", "find -type f (reference)", find, "", "");
    std::printf("%-26s %10.3f %14.3f %20.1f\n", "jukebox boot", boot, bootCpu, jukeboxMiB);
    std::printf("%-26s %10s %14.3f %20.1f\n", "  player during the boot", "", bootPlayerCpu,
                playerMiB);
    std::printf("ratio boot / find %.2f (goal <= %.0f: %s); memory goal <= %.0f MiB each: "
                "jukebox %s, player %s\n",
                ratio, kGoalRatio, ratio <= kGoalRatio ? "met" : "MISSED", kGoalMiB,
                jukeboxMiB <= kGoalMiB ? "met" : "MISSED",
                playerMiB <= kGoalMiB ? "met" : "MISSED");
    std::printf("the scan alone (with the counting): %.3f s, %.2f x find\n", scan, scan / find);
    std::printf("progress line: %d lines drawn x %.2f ms + counting the songs %.1f ms = %.1f ms, "
                "%.2f %% of the boot (goal <= %.0f %%: %s)\n",
                progressPaints.paints, perLine * 1000, counting * 1000, progress * 1000,
                100 * progress / boot, 100 * kGoalProgress,
                progress <= kGoalProgress * boot ? "met" : "MISSED");
    std::printf("hand-over of %zu songs, playlist file written: in batches %.3f s (%.3f s per "
                "100,000, goal <= %.1f: %s); one message per song %.3f s\n",
                list2.size(), handOver, per100k, kGoalHandOver,
                per100k <= kGoalHandOver ? "met" : "MISSED", handOverSingly);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate")
        return kj::bench::GenerateCommand(argc, argv);
    if (mode == "run" && argc == 3)
        return Run(argc, argv);
    std::fprintf(stderr, "usage: %s generate ROOT FILES FOLDERS [--linked] | run ROOT\n", argv[0]);
    return 2;
}
