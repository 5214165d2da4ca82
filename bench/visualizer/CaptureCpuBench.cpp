// CPU of the jukebox while the player plays and the visualizer runs, per mode and per input: the
// full-screen window capturing a real winamp.exe's output, SECONDS per mode, as % of one core.
// Inputs: the loud two-tone song (0.5 sin 440 Hz + 0.3 sin 97 Hz left, 0.4 sin 660 Hz right)
// and full-scale white noise. Beside every mode its two references, measured with the same
// input: the idle window (no capture) and capture with nothing drawn (mode 10).
//
// Usage: visualizer_cpu_bench [SECONDS] [SCREENSHOT_FOLDER] [--colors=N] [--speed=N]
//                             [--buffer=N] [--modes=A,B]
//   SECONDS per mode (default 10); with a folder, the window of each mode is saved there as
//   mode-N.png during the two-tone run. The settings of section "Visualizations" go into the
//   jukebox.ini the window reads (defaults in BenchSettings.h); --modes measures only those
//   modes beside the references. Runs on the Qt platform of the environment (xcb under Xvfb,
//   or offscreen).

#include "bench/player/BenchPlayer.h"
#include "bench/visualizer/BenchSettings.h"
#include "jukebox/Form1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace kj;

namespace {

constexpr win::WPARAM kPlay = 40045, kRepeat = 40022;
constexpr win::LPARAM kClearPlaylist = 101;
constexpr std::uintptr_t kAddFile = 100; // the copied path joins the playlist
constexpr double kGoalPercent = 3;

double CpuSeconds() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    return use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec +
           use.ru_stime.tv_usec / 1e6;
}

struct Input {
    const char* name;
    const char* source; // an ffmpeg lavfi source of 20 s, looped by the player
};
const Input kInputs[] = {
    {"two-tone", "aevalsrc='0.5*sin(2*PI*440*t)+0.3*sin(2*PI*97*t)|0.4*sin(2*PI*660*t)'"
                 ":s=44100:d=20"},
    {"noise", "anoisesrc=color=white:amplitude=1:d=20:r=44100,pan=stereo|c0=c0|c1=c0"},
};

std::string MakeSong(const std::string& folder, const Input& input) {
    const std::string base = folder + "/" + input.name;
    if (!bench::Shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"" +
                      std::string(input.source) + "\" -ac 2 '" + base + ".wav'") ||
        !bench::Shell("lame --quiet -b 192 '" + base + ".wav' '" + base + ".mp3'"))
        std::exit((std::fprintf(stderr, "ffmpeg and lame are needed\n"), 1));
    return base + ".mp3";
}

void Play(win::HWND player, const std::string& song) {
    win::SendMessageA(player, win::WM_USER, 0, kClearPlaylist);
    win::SendCopyData(player, 1, kAddFile,
                      {reinterpret_cast<const std::uint8_t*>(song.c_str()), song.size() + 1});
    win::SendMessageA(player, win::WM_COMMAND, kPlay, 0);
}

QImage Cover(QColor a, QColor b) {
    QImage cover(300, 300, QImage::Format_RGB32);
    QPainter p(&cover);
    QLinearGradient g(0, 0, 300, 300);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(cover.rect(), g);
    return cover;
}

} // namespace

int main(int argc, char* argv[]) {
    const bench::VisualSettings settings = bench::TakeVisualSettings(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const std::string shots = argc > 2 ? argv[2] : "";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1); // the jukebox's own SDL devices: silent, paced

    bench::BenchPlayer player; // its own runtime folder, so this process finds only it
    std::vector<std::string> songs;
    for (const Input& input : kInputs)
        songs.push_back(MakeSong(player.root(), input));
    win::SendMessageA(player.hwnd(), win::WM_COMMAND, kRepeat, 0);

    const std::filesystem::path program = player.root() + "/jukebox";
    std::filesystem::create_directories(program);
    std::ofstream(program / "jukebox.ini") << settings.ini();

    QApplication app(argc, argv);
    Form1 form(Form1Options{program, KJ_THEME_DIR, false});
    form.View().AlbumCover.setPicture(Cover(QColor(220, 120, 30), QColor(40, 20, 120)));
    form.View().AlbumCoverB.setPicture(Cover(QColor(30, 160, 90), QColor(240, 230, 200)));
    form.ShowFullScreen();
    form.SetUpColourBand();

    static const char* const names[10] = {"bars", "circles", "squares",  "rings",   "rays",
                                          "wave", "red",     "crossing", "bubbles", "covers"};
    const std::string idle = "reference: idle window, no capture";
    const std::string nothing = "reference: capture, mode 10 (nothing drawn)";
    std::vector<std::string> order = {idle, nothing};
    for (int m = 0; m < 10; ++m)
        if (settings.measures(m))
            order.push_back("mode " + std::to_string(m) + " " + names[m]);
    std::map<std::string, std::vector<double>> percent; // row -> % per input

    const int ms = static_cast<int>(seconds * 1000);
    std::size_t input = 0;
    double mark = 0;
    auto measure = [&](const std::string& what) {
        const double now = CpuSeconds();
        percent[what].push_back(100 * (now - mark) / seconds);
        mark = now;
    };

    auto shoot = [&](int mode) {
        form.grab().save(QString::fromStdString(shots + "/mode-" + std::to_string(mode) + ".png"));
    };
    // The covers of mode 9 scroll through the panes now and then: its picture is taken while
    // the front cover is in the left pane.
    bool coverShot = false;
    QElapsedTimer inMode9; // drawn in mode 9 for a while, not just switched to it
    inMode9.start();
    QTimer coverWatch;
    QObject::connect(&coverWatch, &QTimer::timeout, [&] {
        const double x = form.Visualizer().State().AlbumX;
        if (form.Visualizer().State().Visnum != 9)
            inMode9.start();
        else if (!coverShot && inMode9.elapsed() > 500 && x > -100 && x < 60) {
            shoot(9);
            coverShot = true;
        }
    });
    if (!shots.empty())
        coverWatch.start(100);

    // Each input: the idle window first, then capture: mode 10 draws nothing, then modes 0 to 9.
    std::function<void()> run;
    QTimer next;
    auto finishInput = [&] {
        next.stop();
        form.Visualizer().StopCapture();
        for (Timer* t : {&form.View().Timer1, &form.View().Timer2, &form.View().TL, &form.View().TR,
                         &form.View().timbubcheck})
            t->setEnabled(false);
        form.Visualizer().State().timers =
            {}; // the switches as well as the timers, wherever they are kept
        if (++input < std::size(kInputs))
            QTimer::singleShot(0, run);
        else
            form.EndProgram(0);
    };
    QObject::connect(&next, &QTimer::timeout, [&] {
        if (form.Visualizer().State().Visnum == 10) {
            measure(nothing);
        } else {
            const int mode = form.Visualizer().State().Visnum;
            measure("mode " + std::to_string(mode) + " " + names[mode]);
            if (!shots.empty() && input == 0 && mode != 9)
                shoot(mode);
        }
        // The next mode measured; after the last, 10 again.
        int mode =
            form.Visualizer().State().Visnum == 10 ? 0 : form.Visualizer().State().Visnum + 1;
        while (mode < 10 && !settings.measures(mode))
            ++mode;
        form.Visualizer().State().Visnum = static_cast<std::int16_t>(mode);
        if (form.Visualizer().State().Visnum ==
            10) // this input done: capture stops, the next input follows
            finishInput();
    });
    run = [&] {
        Play(player.hwnd(), songs[input]);
        QTimer::singleShot(1000, [&] { mark = CpuSeconds(); });
        QTimer::singleShot(1000 + ms, [&] {
            measure(idle);
            form.Visualizer().State().Visnum = 10;
            next.start(ms);
            mark = CpuSeconds();
            form.Visualizer().Start(); // capture runs from the event loop until finishInput()
        });
    };
    run();
    const int status = app.exec();

    std::printf("CPU of the jukebox process while the player plays, %.0f s per cell, %s\n", seconds,
                qPrintable(QGuiApplication::platformName()));
    std::printf("screen %d x %d, %s; goal: at most %.0f %% of one core per mode\n\n",
                form.geometry().width(), form.geometry().height(), settings.describe().c_str(),
                kGoalPercent);
    std::printf("%-46s", "% of a core");
    for (const Input& in : kInputs)
        std::printf(" %10s", in.name);
    std::printf("\n");
    for (const std::string& row : order) {
        std::printf("%-46s", row.c_str());
        for (double p : percent[row])
            std::printf(" %10.1f", p);
        std::printf("\n");
    }
    return status;
}
