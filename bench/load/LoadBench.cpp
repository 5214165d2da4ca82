// The jukebox under the load of a big library, end to end against a real winamp.exe:
//   kj_load_bench generate ROOT FILES FOLDERS --linked   make a music tree of real songs
//   kj_load_bench run ROOT [PAGES]                      the stages, beside `find` over the tree
// The window is built offscreen and starts its own winamp.exe (private player and runtime
// folders, SDL's silent sink). Stages: the boot (scan, hand-over to the player, the playlist
// file the player writes read back, the first page, up to the capture loop's first pump); paging
// by the page keys, PAGES presses forward from the first song and PAGES back from the last (the
// ends reached by typing a song number, as a user would; "all" pages the whole list each way);
// random play (songs started by the next-song key with shuffle on, each followed by the poll
// onto the screen); the shutdown. Time and memory of the jukebox and of the player per stage.
// The stages run inside the capture loop's first pump; each key is sent to the window and
// handled before the next, and the window's other events run every 64 keys.
#include "bench/library/MusicTree.h"
#include "jukebox/Form1.h"
#include "jukebox/library/Scan.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kExtlist = "MP3:MP2:MP1:OGG:FLAC:WAV:M4A:AAC:OPUS:WMA";
constexpr const char* kControls = "[controls]\nuiup=38\nuidown=40\nuileft=37\nuiright=39\n"
                                  "uinextpage=34\nuiprevpage=33\nenter/play=13\n"
                                  "escape/cancel=27\ncallbutton=74\nvolup=107\nvoldown=109\n"
                                  "nextsong=78\nprevsong=66\nvistoggle=86\npause=80\n"
                                  "shuffle=83\nrepeat=82\n";
constexpr int kRandomSongs = 8;

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// VmHWM and VmRSS of a process, in MiB.
struct Memory {
    double peak = 0, resident = 0;
};
Memory MemoryOf(const std::string& pid) {
    std::ifstream status("/proc/" + pid + "/status");
    Memory m;
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            m.peak = std::atof(line.c_str() + 6) / 1024.0;
        else if (line.rfind("VmRSS:", 0) == 0)
            m.resident = std::atof(line.c_str() + 6) / 1024.0;
    }
    return m;
}

// `find ROOT -type f` with its output dropped: its time and peak resident memory.
std::pair<double, double> Find(const std::string& root) {
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execlp("find", "find", root.c_str(), "-type", "f", "-print", nullptr);
        ::_exit(127);
    }
    rusage usage{};
    ::wait4(pid, nullptr, 0, &usage);
    return {Seconds(start), usage.ru_maxrss / 1024.0};
}

pid_t PlayerPid(const std::string& exe) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path() / "exe", ec) == exe)
            return std::atoi(entry.path().filename().c_str());
    }
    return -1;
}

// Running, and not only waiting to be collected by the jukebox that started it.
bool Alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Runs the window's events until `done` holds; false after `seconds`.
bool Spin(const std::function<bool()>& done, double seconds) {
    const auto start = Clock::now();
    while (!done()) {
        if (Seconds(start) > seconds)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Times {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double sum() const {
        double s = 0;
        for (double v : ms)
            s += v;
        return s;
    }
    double mean() const {
        double s = 0;
        for (double v : ms)
            s += v;
        return ms.empty() ? 0 : s / double(ms.size());
    }
    double quantile(double q) const {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())))];
    }
};

class Load {
public:
    Load(kj::Form1& form, pid_t player) : form_(form), player_(std::to_string(player)) {}

    // The player held still, so that no song ends and moves the page while it is paged.
    void pausePlayer() {
        if (form_.Control().Player().Messages().user(0, 104) == 1)
            press(Qt::Key_P);
    }
    // One key, down and up, handled by the window before this returns.
    void press(int qtKey) {
        QKeyEvent down(QEvent::KeyPress, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&form_, &down);
        QKeyEvent up(QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QCoreApplication::sendEvent(&form_, &up);
    }
    // The call button, the number, the call button: the player jumps to that song.
    void typeNumber(long number) {
        press(Qt::Key_J);
        for (const char c : std::to_string(number))
            press(Qt::Key_0 + (c - '0'));
        press(Qt::Key_J);
    }
    // The page keys pressed `count` times, each timed to its repainted page.
    Times page(int qtKey, long count) {
        Times t;
        for (long i = 0; i < count; ++i) {
            const auto start = Clock::now();
            press(qtKey);
            t.add(1000 * Seconds(start));
            if (i % 64 == 0)
                QApplication::processEvents(); // the poll and the rest of the window go on
        }
        return t;
    }
    // Waits until the poll has the page on the playing song; seconds, or -1.
    double follow(Clock::time_point since, double limit = 30) {
        const bool ok = Spin(
            [&] {
                const std::string title = form_.Model().OldTitle.text();
                return !title.empty() &&
                       form_.Model().PageStart() == std::atoll(title.c_str()) - 1 &&
                       form_.Model().PageStart() >= 0;
            },
            limit);
        return ok ? Seconds(since) : -1;
    }
    // Notes a stage's time with the memory of both processes after it.
    void stage(const std::string& name, double seconds) {
        rows_.push_back({name, seconds, MemoryOf("self"), MemoryOf(player_)});
    }
    // The stages beside the reference, one line each.
    void table(double find, double findMiB) const {
        std::printf("\n%-36s %10s %26s %26s\n", "", "time (s)", "jukebox peak / resident",
                    "player peak / resident");
        std::printf("%-36s %10.3f %17.1f MiB peak %26s\n", "find -type f (reference)", find,
                    findMiB, "");
        for (const Row& r : rows_)
            std::printf("%-36s %10.3f %11.1f / %6.1f MiB %11.1f / %6.1f MiB\n", r.name.c_str(),
                        r.seconds, r.jukebox.peak, r.jukebox.resident, r.player.peak,
                        r.player.resident);
        // The goals: the boot at most twice `find`, each process at most 300 MiB resident.
        constexpr double kGoalRatio = 2.0, kGoalMiB = 300.0;
        double jukeboxPeak = 0, playerPeak = 0;
        for (const Row& r : rows_) {
            jukeboxPeak = std::max(jukeboxPeak, r.jukebox.peak);
            playerPeak = std::max(playerPeak, r.player.peak);
        }
        const auto met = [](bool ok) { return ok ? "met" : "MISSED"; };
        if (!rows_.empty() && rows_.front().name == "boot")
            std::printf("goals: boot / find %.2f <= %.0f %s; peak resident <= %.0f MiB: jukebox "
                        "%.1f %s, player %.1f %s\n",
                        rows_.front().seconds / find, kGoalRatio,
                        met(rows_.front().seconds <= kGoalRatio * find), kGoalMiB, jukeboxPeak,
                        met(jukeboxPeak <= kGoalMiB), playerPeak, met(playerPeak <= kGoalMiB));
        std::fflush(stdout);
    }

private:
    struct Row {
        std::string name;
        double seconds;
        Memory jukebox, player;
    };
    kj::Form1& form_;
    std::string player_;
    std::vector<Row> rows_;
};

void PrintPaging(const char* what, const Times& t, long entries) {
    const double walk = t.mean() / 1000 * double(entries) / 5; // a page key moves 5 entries
    std::printf("  %-26s %6zu presses: mean %.3f ms, median %.3f, p99 %.3f, max %.3f; the whole "
                "list this way: %.1f s\n",
                what, t.ms.size(), t.mean(), t.quantile(0.5), t.quantile(0.99), t.quantile(1),
                walk);
}

int Run(int argc, char** argv) {
    const std::string tree = fs::absolute(argv[2]).string();
    const std::string pagesArg = argc > 3 ? argv[3] : "2000";
    char pattern[] = "/tmp/kj-load-bench-XXXXXX";
    const fs::path work = ::mkdtemp(pattern);
    const fs::path player = work / "player", program = work / "program", run = work / "run";
    for (const auto& f : {player, program, run})
        fs::create_directories(f);
    ::chmod(run.c_str(), 0700);
    fs::copy_file(KJ_WINAMP_EXE, player / "winamp.exe");
    std::ofstream(player / "winamp.ini") << "[Winamp]\nextlist=" << kExtlist << "\n";
    std::ofstream(program / "jukebox.ini")
        << "[Kestrivane]\nWinampPath=" << player.string() << "\nDirs=" << tree
        << "/\nSuperRandom=1\nBootProgress=1\nBatchHandOver=1\n"
        << kControls << "[dont tamper with]\nShuffle=0\nVolumeState=200\nVisNum=0\n";
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

    Find(tree); // warms the cache for all
    const auto [find, findMiB] = Find(tree);
    auto start = Clock::now();
    const std::size_t scanned = kj::library::ScanLibrary(kj::library::ExtPatterns(kExtlist),
                                                         kj::library::MusicDirs(tree + "/"))
                                    .size();
    const double scanAlone = Seconds(start);

    QApplication app(argc, argv);
    start = Clock::now();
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
    Load load(form, playerPid);
    std::printf("find -type f (reference): %.3f s, peak resident %.1f MiB; the scan alone "
                "(library::ScanLibrary, %zu songs): %.3f s\n",
                find, findMiB, scanned, scanAlone);
    std::printf("start-up (player started and found): %.3f s\n", startUp);

    // The stages run at the capture loop's first pump, once the boot has handed over to it.
    int status = 0;
    double boot = -1;
    form.View().timstart.setEnabled(false);
    QTimer::singleShot(0, &form, [&] {
        boot = Seconds(start);
        const long n = form.Model().PlayList1.count();
        std::printf("boot (scan, hand-over, playlist file, first page, resume): %.3f s for %ld "
                    "songs, %.2f x find\n",
                    boot, n, boot / find);
        load.stage("boot", boot);
        if (n < 10) {
            status = 1;
            form.Visualizer().StopCapture();
            return;
        }

        // Paging: from the first song forward, then from the last song back.
        const long pages = pagesArg == "all" ? n / 5 + 1 : std::atol(pagesArg.c_str());
        load.typeNumber(1);
        load.follow(Clock::now());
        load.pausePlayer();
        const Times forward = load.page(Qt::Key_PageDown, pages);
        const long reached = form.Model().PageStart();
        auto t = Clock::now();
        load.typeNumber(n); // the last song: the page follows it to the end
        const double toEnd = load.follow(t);
        const long end = form.Model().PageStart();
        load.pausePlayer();
        const Times back = load.page(Qt::Key_PageUp, pages);
        const long backTo = form.Model().PageStart();
        t = Clock::now();
        load.typeNumber(1);
        const double toStart = load.follow(t);
        std::printf("paging (page key to repainted page, ten cards read from their tags):\n");
        PrintPaging("forward from the start", forward, n);
        PrintPaging("back from the end", back, n);
        std::printf("  pages reached: %ld forward, %ld back from %ld; number jump to the end "
                    "followed in %.3f s, back to the start in %.3f s\n",
                    reached, backTo, end, toEnd, toStart);
        load.stage("paging forward, " + std::to_string(forward.ms.size()) + " page keys",
                   forward.sum() / 1000);
        load.stage("paging back, " + std::to_string(back.ms.size()) + " page keys",
                   back.sum() / 1000);

        // Random play: shuffle on, then the next-song key; the poll follows each song.
        t = Clock::now();
        if (!form.Model().Shuffle)
            load.press(Qt::Key_S);
        const double shuffleOn = 1000 * Seconds(t);
        Times random;
        for (int i = 0; i < kRandomSongs; ++i) {
            const std::string before = form.Model().OldTitle.text();
            t = Clock::now();
            load.press(Qt::Key_N);
            const double keyMs = 1000 * Seconds(t);
            const bool changed = Spin([&] { return form.Model().OldTitle.text() != before; }, 10);
            const double followed = changed ? load.follow(t) : -1;
            std::printf("  random song %d: key %.3f ms, on the screen after %.3f s (\"%s\")\n",
                        i + 1, keyMs, followed, form.Model().OldTitle.text().c_str());
            if (followed < 0)
                status = 1;
            random.add(1000 * followed);
        }
        std::printf("random play: shuffle key %.3f ms (pool of %d numbers), %d songs followed in "
                    "mean %.1f ms, max %.1f ms\n",
                    shuffleOn, form.Model().RandomList.count(), kRandomSongs, random.mean(),
                    random.quantile(1));
        load.stage("random play, " + std::to_string(kRandomSongs) + " songs followed",
                   random.sum() / 1000);
        if (toEnd < 0 || toStart < 0 || end != n - 1)
            status = 1;
        form.Visualizer().StopCapture(); // the boot's handler returns
    });
    start = Clock::now();
    QMetaObject::invokeMethod(&form, "on_timstart_timeout", Qt::DirectConnection);
    if (boot < 0) {
        std::fprintf(stderr, "the capture loop did not start\n");
        return 1;
    }

    start = Clock::now();
    form.close(); // the pool saved, the player's playlist written, the player closed
    const double shutdown = Seconds(start);
    load.stage("shutdown (pool, state, playlist)", shutdown);
    for (int i = 0; i < 1500 && Alive(playerPid); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("shutdown: %.3f s (the player gone after %.3f s)\n", shutdown, Seconds(start));
    load.table(find, findMiB);
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "generate")
        return kj::bench::GenerateCommand(argc, argv);
    if (mode == "run" && (argc == 3 || argc == 4))
        return Run(argc, argv);
    std::fprintf(stderr,
                 "usage: %s generate ROOT FILES FOLDERS [--linked] | run ROOT [PAGES|all]\n",
                 argv[0]);
    return 2;
}
