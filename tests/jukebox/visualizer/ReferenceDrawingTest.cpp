// The picture of every mode kept pixel for pixel. A fixed run of buffers (silence, full scale,
// loud tones, noise) is drawn in each mode with the effect timers ticking between buffers, so
// colour cycling, the bubbles and the cover scroll carry over from buffer to buffer; each frame
// of both panes is hashed and compared with the hashes in reference/drawing.txt.
//
//   KJ_REFERENCE_WRITE=1    records the hashes afresh: only for a deliberate change of the picture.
//   KJ_REFERENCE_DUMP=DIR   saves every frame as DIR/<run>-<frame>.png (left and right pane side
//                           by side), to look at a mismatch or to compare with the same dump of
//                           an earlier commit.

#include "jukebox/core/elements/Pane.h"
#include "jukebox/visualizer/ColourBand.h"
#include "jukebox/visualizer/DrawData.h"
#include "jukebox/visualizer/EffectTimers.h"
#include "jukebox/visualizer/ElementPane.h"
#include "jukebox/visualizer/ImagePane.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QPainter>
#include <QScreen>
#include <QThread>
#include <QWindow>
#include <array>
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kj::visualizer {
namespace {

using Buffer = std::array<std::uint8_t, 512>;

// The loud two-tone song: 0.5 sin 440 Hz + 0.3 sin 97 Hz left, 0.4 sin 660 Hz right, as the
// capture hands it over (11025 Hz, unsigned 8-bit); `at` counts buffers from the song's start.
Buffer tones(int at) {
    Buffer b;
    for (int i = 0; i < 256; ++i) {
        const double t = (at * 256 + i) / 11025.0;
        const double l = 0.5 * std::sin(2 * M_PI * 440 * t) + 0.3 * std::sin(2 * M_PI * 97 * t);
        const double r = 0.4 * std::sin(2 * M_PI * 660 * t);
        b[2 * i] = static_cast<std::uint8_t>(std::lround(128 + 127 * l));
        b[2 * i + 1] = static_cast<std::uint8_t>(std::lround(128 + 127 * r));
    }
    return b;
}

Buffer filled(std::uint8_t v) {
    Buffer b;
    b.fill(v);
    return b;
}

// Full scale both ways: blocks of 16 frames at 0 and at 255.
Buffer square() {
    Buffer b;
    for (int i = 0; i < 512; ++i)
        b[i] = (i / 32) % 2 ? 255 : 0;
    return b;
}

// Reproducible numbers for the noise and for the effects' random numbers.
struct Lcg {
    std::uint32_t seed;
    std::uint32_t next() { return seed = seed * 1664525u + 1013904223u; }
};

Buffer noise(std::uint32_t seed) {
    Lcg lcg{seed};
    Buffer b;
    for (auto& v : b)
        v = static_cast<std::uint8_t>(lcg.next() >> 24);
    return b;
}

// The buffers of one run, in order.
std::vector<Buffer> buffers() {
    std::vector<Buffer> run = {filled(128), filled(255), filled(0), square()};
    for (int k = 0; k < 8; ++k)
        run.push_back(tones(k));
    for (std::uint32_t k = 0; k < 4; ++k)
        run.push_back(noise(k + 1));
    for (int k = 8; k < 12; ++k)
        run.push_back(tones(k));
    run.insert(run.end(), {filled(128), noise(99), filled(255), tones(40)});
    return run;
}

// A colour band with a colour in every column and row.
QImage band() {
    QImage img(700, 24, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, QColor::fromHsv(x * 359 / img.width(), 255 - 4 * y, 150 + y).rgb());
    return img;
}

// The bubble picture: a grey ring with a highlight on pure white, 96 x 95.
QImage bubble() {
    QImage bub(96, 95, QImage::Format_RGB32);
    bub.fill(qRgb(255, 255, 255));
    for (int y = 0; y < 95; ++y)
        for (int x = 0; x < 96; ++x) {
            const double d = std::hypot(x - 47.5, y - 47.0);
            if (d > 38 && d < 46)
                bub.setPixel(x, y, qRgb(190 + int(d) % 7, 200, 215));
            else if (std::hypot(x - 30, y - 30) < 8)
                bub.setPixel(x, y, qRgb(250, 250, 252));
        }
    return bub;
}

QImage cover(QSize size, int seed) {
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, qRgb((x * 3 + seed) & 255, (y * 5 + seed) & 255, (x ^ y) & 255));
    return img;
}

// The visualizer's state as the boot leaves it, with settings that take the bubbles' band
// window through both directions within one run.
VisualizerState bootState(PaneMeasures left, PaneMeasures right, const Random& random) {
    VisualizerState st;
    st.xColor = 1;
    st.xSpeed = 60;
    st.xBuffer = 10;
    st.xCount = 60;
    setUpColourBand(st, band(), left.OW);
    st.bub = bubble();
    st.AlbumCover = cover({300, 300}, 0);
    st.AlbumCoverB = cover({200, 260}, 77);
    st.AlbumX = 40;
    st.albumY = -50;
    seedFirstBubble(st, right, random);
    return st;
}

// One pump of the capture loop: every running effect timer ticks once.
void pump(VisualizerState& st, const Buffer& buffer, PaneCanvas& left, PaneCanvas& right,
          const Random& random) {
    if (st.timers.Timer1)
        Timer1Tick(st, left.measures(), random);
    if (st.timers.Timer2)
        Timer2Tick(st, left.measures(), random);
    if (st.timers.timbubcheck)
        timbubcheckTick(st, right.measures(), random);
    if (st.timers.TL)
        TLTick(st, buffer, left, right);
    if (st.timers.TR)
        TRTick(st, buffer, left, right);
}

struct DrawingRun {
    std::string name;
    QSize outer;
    std::vector<std::int16_t> modes; // the mode of each buffer
};

constexpr int kBorder = 2;

// The side panes of 1920 x 1080 and of 1024 x 768, and a small pane that full-scale drawing
// overshoots on every side. Every mode alone, then (at 1920 x 1080) the visualizer key stepping
// through all modes, in and out of the bubbles and through a mode that draws nothing.
std::vector<DrawingRun> runs() {
    const int frames = static_cast<int>(buffers().size());
    const std::pair<const char*, QSize> sizes[] = {
        {"1080", {222, 896}}, {"768", {118, 638}}, {"small", {84, 204}}};
    std::vector<DrawingRun> all;
    for (const auto& [name, outer] : sizes)
        for (std::int16_t mode = 0; mode < 10; ++mode)
            all.push_back({std::string(name) + "-mode" + std::to_string(mode), outer,
                           std::vector<std::int16_t>(frames, mode)});
    std::vector<std::int16_t> stepping;
    for (std::int16_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 8, 6, 8, 0})
        stepping.insert(stepping.end(), 3, mode);
    all.push_back({"1080-stepping", {222, 896}, stepping});
    return all;
}

std::string hash(const QImage& left, const QImage& right) {
    QCryptographicHash h(QCryptographicHash::Md5);
    for (const QImage* img : {&left, &right})
        for (int y = 0; y < img->height(); ++y)
            h.addData(QByteArrayView(img->constScanLine(y), img->width() * 4));
    return h.result().toHex().left(16).toStdString();
}

// Draws a run on the two canvases; `frame` reads both panes after each buffer and its pump.
using Frame = std::function<std::string()>;
std::vector<std::string> draw(const DrawingRun& run, PaneCanvas& left, PaneCanvas& right,
                              const Frame& frame) {
    auto lcg = std::make_shared<Lcg>(Lcg{2026});
    const Random random = [lcg] { return (lcg->next() >> 8) / double(1 << 24); };
    VisualizerState st = bootState(left.measures(), right.measures(), random);
    const std::vector<Buffer> input = buffers();
    std::vector<std::string> hashes;
    for (std::size_t i = 0; i < run.modes.size(); ++i) {
        const Buffer& buffer = input[i % input.size()];
        st.Visnum = run.modes[i];
        DrawData(st, buffer, left, right);
        pump(st, buffer, left, right, random);
        hashes.push_back(frame());
    }
    return hashes;
}

using Reference = std::map<std::string, std::vector<std::string>>;

Reference readReference() {
    Reference ref;
    std::ifstream in(KJ_REFERENCE_FILE);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string run, hash;
        std::size_t frame = 0;
        fields >> run >> frame >> hash;
        auto& hashes = ref[run];
        hashes.resize(std::max(hashes.size(), frame + 1));
        hashes[frame] = hash;
    }
    return ref;
}

void expectAsRecorded(const DrawingRun& run, const std::vector<std::string>& hashes,
                      const Reference& ref, const std::string& on) {
    const auto recorded = ref.find(run.name);
    ASSERT_NE(recorded, ref.end()) << run.name << " is not in " << KJ_REFERENCE_FILE;
    ASSERT_EQ(hashes.size(), recorded->second.size()) << run.name;
    for (std::size_t i = 0; i < hashes.size(); ++i)
        if (hashes[i] != recorded->second[i]) {
            ADD_FAILURE() << run.name << " frame " << i << " (mode " << run.modes[i] << ", " << on
                          << ") differs from the recorded picture; KJ_REFERENCE_DUMP=DIR saves it";
            return; // later frames inherit the difference
        }
}

// Built twice: on Qt's offscreen platform, and on a private X server, where the window's panes
// show through shared memory.
#ifndef KJ_PANES_ON_X11
void dump(const std::string& run, std::size_t frame, const QImage& left, const QImage& right) {
    const char* dir = std::getenv("KJ_REFERENCE_DUMP");
    if (!dir)
        return;
    QImage both(left.width() + right.width() + 4, left.height(), QImage::Format_RGB32);
    both.fill(qRgb(255, 0, 255));
    QPainter p(&both);
    p.drawImage(0, 0, left);
    p.drawImage(left.width() + 4, 0, right);
    p.end();
    both.save(QString("%1/%2-%3.png")
                  .arg(dir, QString::fromStdString(run))
                  .arg(frame, 2, 10, QChar('0')));
}

std::vector<std::string> drawOnImages(const DrawingRun& run) {
    ImagePane left(run.outer, kBorder), right(run.outer, kBorder);
    std::size_t n = 0;
    return draw(run, left, right, [&] {
        dump(run.name, n++, left.image(), right.image());
        return hash(left.image(), right.image());
    });
}

void writeReference() {
    std::ofstream out(KJ_REFERENCE_FILE);
    out << "# run frame md5-of-both-panes (first 16 hex digits); see ReferenceDrawingTest.cpp\n";
    for (const DrawingRun& run : runs()) {
        const std::vector<std::string> hashes = drawOnImages(run);
        for (std::size_t i = 0; i < hashes.size(); ++i)
            out << run.name << ' ' << i << ' ' << hashes[i] << '\n';
    }
}

TEST(ReferenceDrawing, EveryModeDrawsAsRecorded) {
    if (std::getenv("KJ_REFERENCE_WRITE"))
        writeReference();
    const Reference ref = readReference();
    for (const DrawingRun& run : runs())
        expectAsRecorded(run, drawOnImages(run), ref, "image panes");
}
constexpr bool kDirectOutput = false;
#else
constexpr bool kDirectOutput = true;
#endif

// The window's own panes: the same pictures on their surfaces, and shown as they are. Each pane
// shows only what a buffer changed, so the window as it is on the screen (after the pending
// repaint, or what the X server shows) must match the surfaces frame after frame, as must a full
// repaint.
TEST(ReferenceDrawing, WindowPanesDrawAndShowTheSame) {
    static int argc = 1;
    static char name[] = "visualizer_test";
    static char* argv[] = {name, nullptr};
    std::optional<QApplication> app;
    if (!QCoreApplication::instance())
        app.emplace(argc, argv);
    const Reference ref = readReference();
    for (const DrawingRun& run : runs()) {
        if (run.name.rfind("1080-", 0) != 0)
            continue;
        QWidget window;
        window.resize(1920, 1080);
        Pane picleft(&window, "picleft"), picright(&window, "picright");
        picleft.setRect({40, 92, double(run.outer.width()), double(run.outer.height())});
        picright.setRect({1660, 92, double(run.outer.width()), double(run.outer.height())});
        for (Pane* pane : {&picleft, &picright}) {
            pane->setBorderWidth(kBorder);
            pane->setBackColor(0);
            pane->setDirectOutput(kDirectOutput);
            ASSERT_EQ(pane->directOutput(), kDirectOutput);
        }
        window.show();
        for (QDeadlineTimer up(10000); !window.windowHandle()->isExposed() && !up.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ElementPane left(picleft), right(picright);
        const QRect inner(kBorder, kBorder, run.outer.width() - 2 * kBorder,
                          run.outer.height() - 2 * kBorder);
        // What each pane shows when it is repainted whole, inside its border.
        auto repainted = [&](Pane& pane) {
            return pane.grab().toImage().copy(inner).convertToFormat(QImage::Format_RGB32);
        };
        // What the screen shows of it once the repaints this buffer asked for are done. The X
        // server takes the shared images on a connection of their own, so it is asked again
        // for a while until it shows the expected picture (after a few misses, no more waits).
        int misses = kDirectOutput ? 0 : 3;
        auto onScreen = [&](Pane& pane, const QImage& expected) {
            const QRect r = inner.translated(pane.pos());
            QImage shown;
            for (QDeadlineTimer wait(misses < 3 ? 2000 : 0);;) {
                shown = window.screen()
                            ->grabWindow(window.winId(), r.x(), r.y(), r.width(), r.height())
                            .toImage()
                            .convertToFormat(QImage::Format_RGB32);
                if (shown == expected)
                    return shown;
                if (wait.hasExpired())
                    return ++misses, shown;
                QThread::msleep(2);
            }
        };
        std::size_t frame = 0;
        const std::vector<std::string> hashes = draw(run, left, right, [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
            QCoreApplication::processEvents();
            const QImage l = picleft.surface().copy(0, 0, inner.width(), inner.height());
            const QImage r = picright.surface().copy(0, 0, inner.width(), inner.height());
            EXPECT_EQ(onScreen(picleft, l), l) << run.name << " frame " << frame;
            EXPECT_EQ(onScreen(picright, r), r) << run.name << " frame " << frame;
            EXPECT_EQ(repainted(picleft), l) << run.name << " frame " << frame;
            EXPECT_EQ(repainted(picright), r) << run.name << " frame " << frame++;
            return hash(l, r);
        });
        expectAsRecorded(run, hashes, ref, "window panes");
        EXPECT_EQ(picleft.directOutput(), kDirectOutput) << run.name;
        EXPECT_EQ(picright.directOutput(), kDirectOutput) << run.name;
    }
}

} // namespace
} // namespace kj::visualizer
