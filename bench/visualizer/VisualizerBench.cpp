// DrawData per mode on the side panes of a 1920 x 1080 screen, in ms per buffer, beside the
// 23.2 ms a buffer lasts and a plain fill of the same two panes.

#include "jukebox/visualizer/DrawData.h"
#include "jukebox/visualizer/EffectTimers.h"
#include "jukebox/visualizer/ImagePane.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>

using namespace kj::visualizer;

namespace {

constexpr double kBufferMs = 512.0 / 22050.0 * 1000.0;
constexpr int kRounds = 300;

// The side panes of the 1920 x 1080 layout: width 0.33 x (0.7 x 1920 / 2) = 221.76; top
// 1.04 x (1080 / 12 - 1.5) = 92.04, height 1080 - 2 x 92.04 = 895.92.
const QSize kPane(222, 896);
constexpr int kBorder = 2;

// A loud two-tone signal that moves from buffer to buffer, so every mode draws its full load.
std::array<std::uint8_t, 512> music(int round) {
    std::array<std::uint8_t, 512> b{};
    for (int i = 0; i < 256; ++i) {
        const double t = (round * 256 + i) / 11025.0;
        const double v = 0.6 * std::sin(2 * M_PI * 440 * t) + 0.35 * std::sin(2 * M_PI * 97 * t);
        b[2 * i] = b[2 * i + 1] = static_cast<std::uint8_t>(std::lround(127.5 + 127 * v));
    }
    return b;
}

// CPU time of this thread in ms: the machine is shared, so wall time would count other work.
double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Mean ms of one round, the panes' images fetched each round as the window would show them.
double timeRounds(ImagePane& left, ImagePane& right, const std::function<void(int)>& round) {
    const double start = cpuMs();
    for (int r = 0; r < kRounds; ++r) {
        round(r);
        left.image();
        right.image();
    }
    return (cpuMs() - start) / kRounds;
}

VisualizerState demoState() {
    VisualizerState st;
    st.visColor = 0x00FFC0;
    st.visColor2 = 0x402000;
    st.xSpeed = 3;
    st.xColor = 6;
    st.xBuffer = 20;
    QImage band(4096, 24, QImage::Format_RGB32);
    for (int x = 0; x < band.width(); ++x)
        for (int y = 0; y < band.height(); ++y)
            band.setPixel(x, y, QColor::fromHsv(x * 360 / band.width(), 200, 255).rgb());
    st.fg2 = band;
    st.L = (kPane.width() + st.xBuffer) * st.xColor * 2;
    QImage cover(300, 300, QImage::Format_RGB32);
    cover.fill(qRgb(200, 90, 40));
    st.AlbumCover = cover;
    st.AlbumCoverB = cover.mirrored();
    st.AlbumX = 60;
    QImage bub(96, 95, QImage::Format_RGB32);
    bub.fill(qRgb(255, 255, 255));
    st.bub = bub;
    return st;
}

} // namespace

int main() {
    ImagePane left(kPane, kBorder), right(kPane, kBorder);
    std::array<std::array<std::uint8_t, 512>, 16> buffers;
    for (int i = 0; i < 16; ++i)
        buffers[i] = music(i);

    std::printf("DrawData on two %d x %d panes (1920 x 1080 layout), %d buffers per row\n",
                kPane.width(), kPane.height(), kRounds);
    std::printf("a buffer lasts %.1f ms; times are CPU ms of the drawing thread\n\n", kBufferMs);
    std::printf("%-28s %10s %12s\n", "what", "ms/buffer", "% of buffer");

    const double fill = timeRounds(left, right, [&](int r) {
        left.setBackColor(qRgb(r & 1, 0, 0));
        right.setBackColor(qRgb(r & 1, 0, 0));
    });
    std::printf("%-28s %10.3f %11.1f%%\n", "reference: fill both panes", fill,
                100 * fill / kBufferMs);

    static const char* const names[10] = {"bars", "circles", "squares",  "rings",   "rays",
                                          "wave", "red",     "crossing", "bubbles", "covers"};
    double slowest = 0;
    for (std::int16_t mode = 0; mode < 10; ++mode) {
        VisualizerState st = demoState();
        st.Visnum = mode;
        const double ms = timeRounds(left, right, [&](int r) {
            DrawData(st, buffers[r % 16], left, right);
            if (mode == 8) { // what the bubble painter adds per tick in this mode
                st.timers.TL = true;
                TLTick(st, buffers[r % 16], left, right);
            }
        });
        slowest = std::max(slowest, ms);
        char label[40];
        std::snprintf(label, sizeof label, "mode %d %s%s", mode, names[mode],
                      mode == 8 ? " (TL tick)" : "");
        std::printf("%-28s %10.3f %11.1f%%\n", label, ms, 100 * ms / kBufferMs);
    }
    // Rays draw each height once: white noise, with the most different heights, is their worst.
    {
        VisualizerState st = demoState();
        st.Visnum = 4;
        std::array<std::uint8_t, 512> noise{};
        std::uint32_t seed = 12345;
        const double ms = timeRounds(left, right, [&](int) {
            for (auto& v : noise)
                v = static_cast<std::uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
            DrawData(st, noise, left, right);
        });
        slowest = std::max(slowest, ms);
        std::printf("%-28s %10.3f %11.1f%%\n", "mode 4 rays, white noise", ms,
                    100 * ms / kBufferMs);
    }
    std::printf("\nslowest mode: %.3f ms per buffer (goal 2 ms, budget %.1f ms)\n", slowest,
                kBufferMs);
}
