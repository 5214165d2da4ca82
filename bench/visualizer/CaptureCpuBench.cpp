// CPU of the jukebox while the player plays and the visualizer runs, per mode: the full-screen
// window capturing a real winamp.exe's output, SECONDS per mode, as % of one core. Beside it two
// reference runs: the idle window (no capture) and capture with nothing drawn (mode 10).
//
// Usage: visualizer_cpu_bench [SECONDS] [SCREENSHOT_FOLDER]
//   SECONDS per mode (default 10); with a folder, the window of each mode is saved there as
//   mode-N.png at the end of its run. Runs on the Qt platform of the environment (xcb under
//   Xvfb, or offscreen).

#include "Form1.h"
#include "bench/player/BenchPlayer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace kj;

namespace {

constexpr win::WPARAM kPlay = 40045, kRepeat = 40022;

double CpuSeconds() {
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    return use.ru_utime.tv_sec + use.ru_utime.tv_usec / 1e6 + use.ru_stime.tv_sec +
           use.ru_stime.tv_usec / 1e6;
}

// A demo song: two voices and a slow swell, 20 s, looped by the player.
std::string MakeSong(const std::string& folder) {
    const std::string wav = folder + "/song.wav", mp3 = folder + "/song.mp3";
    if (!bench::Shell("ffmpeg -nostdin -loglevel error -y -f lavfi -i \"aevalsrc="
                      "'(0.45*sin(2*PI*220*t)+0.25*sin(2*PI*331*t)+0.15*sin(2*PI*57*t))"
                      "*(0.55+0.45*sin(2*PI*0.7*t))':s=44100:d=20\" -ac 2 " +
                      wav) ||
        !bench::Shell("lame --quiet -b 128 '" + wav + "' '" + mp3 + "'"))
        std::exit((std::fprintf(stderr, "ffmpeg and lame are needed\n"), 1));
    return mp3;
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

struct Row {
    std::string what;
    double percent;
    double ticksPerSecond; // of the mode's effect timer: at most one per buffer in the loop
};

} // namespace

int main(int argc, char* argv[]) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
    const std::string shots = argc > 2 ? argv[2] : "";
    ::setenv("SDL_AUDIODRIVER", "dummy", 1); // the jukebox's own SDL devices: silent, paced

    bench::BenchPlayer player; // its own runtime folder, so this process finds only it
    const std::string song = MakeSong(player.root());
    win::SendCopyData(player.hwnd(), 1, 100,
                      {reinterpret_cast<const std::uint8_t*>(song.c_str()), song.size() + 1});
    win::SendMessageA(player.hwnd(), win::WM_COMMAND, kRepeat, 0);
    win::SendMessageA(player.hwnd(), win::WM_COMMAND, kPlay, 0);

    const std::filesystem::path program = player.root() + "/jukebox";
    std::filesystem::create_directories(program);
    std::ofstream(program / "jukebox.ini")
        << "[Visualizations]\nNumber of Colors=3\nSpeed=2\nAdjustment Buffer=10\n";

    QApplication app(argc, argv);
    Form1 form(Form1Options{program, KJ_THEME_DIR, false});
    form.AlbumCover.setPicture(Cover(QColor(220, 120, 30), QColor(40, 20, 120)));
    form.AlbumCoverB.setPicture(Cover(QColor(30, 160, 90), QColor(240, 230, 200)));
    form.ShowFullScreen();

    std::vector<Row> rows;
    const int ms = static_cast<int>(seconds * 1000);
    double mark = 0;
    int ticks = 0;
    QObject::connect(&form.Timer1, &QTimer::timeout, [&] { ++ticks; });
    QObject::connect(&form.Timer2, &QTimer::timeout, [&] { ++ticks; });
    auto measure = [&](const std::string& what) {
        const double now = CpuSeconds();
        rows.push_back({what, 100 * (now - mark) / seconds, ticks / seconds});
        mark = now;
        ticks = 0;
    };
    static const char* const names[10] = {"bars", "circles", "squares",  "rings",   "rays",
                                          "wave", "red",     "crossing", "bubbles", "covers"};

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
        const double x = form.vis.AlbumX;
        if (form.Visnum != 9)
            inMode9.start();
        else if (!coverShot && inMode9.elapsed() > 500 && x > -100 && x < 60) {
            shoot(9);
            coverShot = true;
        }
    });
    if (!shots.empty())
        coverWatch.start(100);

    // The idle window first, then capture: mode 10 draws nothing, then modes 0 to 9.
    QTimer::singleShot(1000, [&] {
        mark = CpuSeconds();
        ticks = 0;
    });
    QTimer::singleShot(1000 + ms, [&] {
        measure("reference: idle window, no capture");
        form.SetUpColourBand();
        form.Visnum = 10;
        QTimer* next = new QTimer(&form);
        QObject::connect(next, &QTimer::timeout, [&, next] {
            if (form.Visnum == 10) {
                measure("reference: capture, mode 10 (nothing drawn)");
            } else {
                measure("mode " + std::to_string(form.Visnum) + " " + names[form.Visnum]);
                if (!shots.empty() && form.Visnum != 9)
                    shoot(form.Visnum);
            }
            form.Visnum = form.Visnum == 10 ? 0 : form.Visnum + 1;
            if (form.Visnum == 10) { // all done: what the shutdown does
                next->stop();
                form.StopCapture();
                form.EndProgram(0);
            }
        });
        next->start(ms);
        mark = CpuSeconds();
        ticks = 0;
        form.StartVisualizer();
    });
    const int status = app.exec();

    std::printf("CPU of the jukebox process while the player plays, %.0f s per row, %s\n", seconds,
                qPrintable(QGuiApplication::platformName()));
    std::printf("screen %d x %d; goal: at most 10 %% of one core per mode\n\n",
                form.geometry().width(), form.geometry().height());
    std::printf("%-46s %12s %10s\n", "what", "% of a core", "ticks/s");
    for (const Row& r : rows)
        std::printf("%-46s %12.1f %10.1f\n", r.what.c_str(), r.percent, r.ticksPerSecond);
    return status;
}
