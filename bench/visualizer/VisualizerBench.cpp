// DrawData per mode on the window's side panes of a 1920 x 1080 screen, in CPU ms per buffer, for
// the loud two-tone song and for white noise, beside the 23.2 ms a buffer lasts and a plain fill
// of the same two panes. The effect timers tick between buffers as in the window, with the
// settings given (default those of BenchSettings.h), so the colours cycle over the band.
//
// Usage: visualizer_bench [ROUNDS [MODE]] [--colors=N] [--speed=N] [--buffer=N] [--modes=A,B]
//   ROUNDS buffers per cell (default 300; fewer under callgrind), MODE only that mode's row.

#include "bench/visualizer/BenchSettings.h"
#include "jukebox/core/elements/Pane.h"
#include "jukebox/visualizer/ColourBand.h"
#include "jukebox/visualizer/DrawData.h"
#include "jukebox/visualizer/EffectTimers.h"
#include "jukebox/visualizer/ElementPane.h"

#include <QApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

using namespace kj::visualizer;

namespace {

using Buffer = std::array<std::uint8_t, 512>;

constexpr double kBufferMs = 512.0 / 22050.0 * 1000.0;
constexpr double kGoalMs = 1.0;

// The side panes of the 1920 x 1080 layout: width 0.33 x (0.7 x 1920 / 2) = 221.76; top
// 1.04 x (1080 / 12 - 1.5) = 92.04, height 1080 - 2 x 92.04 = 895.92.
const QSize kPane(222, 896);
constexpr int kBorder = 2;

// The loud two-tone song as the capture delivers it: 0.5 sin 440 Hz + 0.3 sin 97 Hz left,
// 0.4 sin 660 Hz right, 11025 Hz unsigned 8-bit; `at` counts buffers.
Buffer twoTone(int at) {
    Buffer b{};
    for (int i = 0; i < 256; ++i) {
        const double t = (at * 256 + i) / 11025.0;
        const double l = 0.5 * std::sin(2 * M_PI * 440 * t) + 0.3 * std::sin(2 * M_PI * 97 * t);
        const double r = 0.4 * std::sin(2 * M_PI * 660 * t);
        b[2 * i] = static_cast<std::uint8_t>(std::lround(128 + 127 * l));
        b[2 * i + 1] = static_cast<std::uint8_t>(std::lround(128 + 127 * r));
    }
    return b;
}

// Full-scale white noise: every sample its own.
Buffer whiteNoise(int at) {
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(at) * 7919u;
    Buffer b{};
    for (auto& v : b)
        v = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return b;
}

// CPU time of this thread in ms: the machine is shared, so wall time would count other work.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Mean ms of one round, the panes' surfaces fetched each round as the window would show them.
double timeRounds(int rounds, kj::Pane& left, kj::Pane& right,
                  const std::function<void(int)>& round) {
    const double start = cpuMs();
    for (int r = 0; r < rounds; ++r) {
        round(r);
        left.surface();
        right.surface();
    }
    return (cpuMs() - start) / rounds;
}

// The state as the boot leaves it with these settings, over the theme's colour band.
VisualizerState bootState(const kj::bench::VisualSettings& settings, int OW) {
    VisualizerState st;
    st.xColor = settings.colors;
    st.xSpeed = settings.speed;
    st.xBuffer = settings.buffer;
    st.xCount = static_cast<std::int32_t>(settings.speed);
    setUpColourBand(st, QImage(KJ_THEME_DIR "/colorbands.jpg"), OW);
    QImage cover(300, 300, QImage::Format_RGB32);
    cover.fill(qRgb(200, 90, 40));
    st.AlbumCover = cover;
    st.AlbumCoverB = cover.mirrored();
    st.AlbumX = 60;
    st.bub = QImage(KJ_THEME_DIR "/bubble.bmp");
    return st;
}

// The effect timers that run tick once before each buffer, as the capture loop ticks them.
void tickEffects(VisualizerState& st, const Buffer& buffer, ElementPane& left, ElementPane& right,
                 const Random& random) {
    const Timers on = st.timers;
    if (on.Timer1)
        Timer1Tick(st, left.measures(), random);
    if (on.Timer2)
        Timer2Tick(st, left.measures(), random);
    if (on.TL)
        TLTick(st, buffer, left, right);
    if (on.TR)
        TRTick(st, buffer, left, right);
    if (on.timbubcheck)
        timbubcheckTick(st, right.measures(), random);
}

} // namespace

int main(int argc, char* argv[]) {
    kj::bench::VisualSettings settings = kj::bench::TakeVisualSettings(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    if (argc > 2)
        settings.modes = {std::atoi(argv[2])};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    window.resize(1920, 1080);
    kj::Pane picleft(&window, "picleft"), picright(&window, "picright");
    picleft.setRect({40, 92, double(kPane.width()), double(kPane.height())});
    picright.setRect({1658, 92, double(kPane.width()), double(kPane.height())});
    for (kj::Pane* pane : {&picleft, &picright})
        pane->setBorderWidth(kBorder);
    ElementPane left(picleft), right(picright);
    std::uint32_t seed = 2026;
    const Random random = [&seed] {
        return ((seed = seed * 1664525u + 1013904223u) >> 8) / 16777216.0;
    };
    // 64 buffers of each input (1.5 s of sound), drawn in turn.
    std::vector<Buffer> tones, noise;
    for (int i = 0; i < 64; ++i) {
        tones.push_back(twoTone(i));
        noise.push_back(whiteNoise(i));
    }

    std::printf("DrawData on the window's two %d x %d panes (1920 x 1080 layout), %d buffers per "
                "cell\n%s, the effect timers ticking between buffers\n",
                kPane.width(), kPane.height(), rounds, settings.describe().c_str());
    std::printf("a buffer lasts %.1f ms; times are CPU ms of the drawing thread per buffer\n\n",
                kBufferMs);
    std::printf("%-30s %10s %10s\n", "what", "two-tone", "noise");

    const double fill = timeRounds(rounds, picleft, picright, [&](int r) {
        left.setBackColor(qRgb(r & 1, 0, 0));
        right.setBackColor(qRgb(r & 1, 0, 0));
    });
    std::printf("%-30s %10.3f %10.3f\n", "reference: fill both panes", fill, fill);

    static const char* const names[10] = {"bars", "circles", "squares",  "rings",   "rays",
                                          "wave", "red",     "crossing", "bubbles", "covers"};
    double slowest = 0;
    for (std::int16_t mode = 0; mode < 10; ++mode) {
        if (!settings.measures(mode))
            continue;
        double ms[2];
        for (int k = 0; k < 2; ++k) {
            const std::vector<Buffer>& input = k == 0 ? tones : noise;
            VisualizerState st = bootState(settings, left.measures().OW);
            st.Visnum = mode;
            DrawData(st, input[0], left, right); // the timers this mode runs
            ms[k] = timeRounds(rounds, picleft, picright, [&](int r) {
                const Buffer& buffer = input[r % input.size()];
                tickEffects(st, buffer, left, right, random);
                DrawData(st, buffer, left, right);
            });
            slowest = std::max(slowest, ms[k]);
        }
        char label[40];
        std::snprintf(label, sizeof label, "mode %d %s", mode, names[mode]);
        std::printf("%-30s %10.3f %10.3f\n", label, ms[0], ms[1]);
    }
    std::printf("\nslowest: %.3f ms per buffer (goal %.1f ms, a buffer lasts %.1f ms)\n", slowest,
                kGoalMs, kBufferMs);
}
