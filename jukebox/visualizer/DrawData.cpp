#include "jukebox/visualizer/DrawData.h"

#include <array>
#include <bitset>
#include <cmath>
#include <vector>

namespace kj::visualizer {
namespace {

constexpr QRgb kBlack = qRgb(0, 0, 0);

QRgb grey(int v) {
    return qRgb(v, v, v);
}

// Pane rules of a mode: whether it clears the panes and which back colour it gives them.
enum class Back { Unchanged, Black, Colour2 };
struct PaneRule {
    bool clear;
    Back back;
};
constexpr PaneRule kRules[10] = {
    {true, Back::Black},      {true, Back::Black},   {true, Back::Colour2},   {true, Back::Black},
    {true, Back::Colour2},    {true, Back::Colour2}, {true, Back::Unchanged}, {true, Back::Colour2},
    {false, Back::Unchanged}, {true, Back::Black},
};

void prepare(PaneCanvas& pane, PaneRule rule, QRgb colour2) {
    switch (rule.back) {
    case Back::Black:
        pane.setBackColor(kBlack);
        break;
    case Back::Colour2:
        pane.setBackColor(colour2);
        break;
    case Back::Unchanged:
        if (rule.clear)
            pane.clear();
        break;
    }
}

struct Samples {
    CaptureBuffer buffer;
    // s(i): the left sample of frame i; t(i) = s(i + 1).
    int s(int i) const { return buffer[2 * i]; }
    int t(int i) const { return buffer[2 * i + 2]; }
};

// Two-coloured bars, filled: each pane shows one bar per frame, split where the sample says.
void bars(const Samples& in, PaneCanvas& left, PaneCanvas& right, QRgb c1, QRgb c2) {
    const double W = left.measures().W;
    for (int i = 0; i < 256; ++i) {
        const double v = in.s(i) / 1.8;
        left.box({0, 5.0 * i}, {W - v, 5.0 * i + 3}, c1, true);
        right.box({W, 5.0 * i}, {v, 5.0 * i + 3}, c1, true);
    }
    for (int i = 0; i < 256; ++i) {
        const double v = in.s(i) / 1.8;
        left.box({W, 5.0 * i}, {v, 5.0 * i + 3}, c2, true);
        right.box({0, 5.0 * i}, {W - v, 5.0 * i + 3}, c2, true);
    }
}

// For each sample value, the last frame i (of every step-th) that has it. Squares and rings
// of one size lie on the same pixels, so only the last of them shows: the others are skipped.
using LastOf = std::array<int, 256>;
LastOf lastOf(const Samples& in, int step) {
    LastOf last;
    last.fill(-1);
    for (int i = 0; i < 256; i += step)
        last[in.s(i)] = i;
    return last;
}

// Modes 1 to 6 draw one picture on both panes. Where drawing costs more than copying a pane
// (circles, rings, rays), it is drawn once and copied over when the panes measure the same.
template <typename Draw>
void drawOnceForBoth(PaneCanvas& left, PaneCanvas& right, Draw draw) {
    draw(left);
    if (!right.copyPicture(left))
        draw(right);
}

template <typename Draw>
void drawOnBoth(PaneCanvas& left, PaneCanvas& right, Draw draw) {
    draw(left);
    draw(right);
}

void circles(const Samples& in, PaneCanvas& left, PaneCanvas& right, QRgb c2) {
    const double OW = left.measures().OW;
    drawOnceForBoth(left, right, [&](PaneCanvas& pane) {
        for (int i = 0; i < 256; ++i)
            pane.circle({OW * (in.s(i) / 510.0) * 1.8, 5.0 * i}, in.s(i) / 2, c2);
    });
}

// Nested squares, as outlines: filled, each square would hide the smaller ones before it.
void squares(const Samples& in, PaneCanvas& left, PaneCanvas& right) {
    const PaneMeasures m = left.measures();
    const double cx = m.W / 2, cy = m.H / 2;
    const LastOf last = lastOf(in, 5);
    drawOnBoth(left, right, [&](PaneCanvas& pane) {
        for (int i = 0; i <= 255; i += 5) {
            const int v = in.s(i);
            if (last[v] == i)
                pane.box({cx - v, cy - v}, {cx + v, cy + v}, grey(i), false);
        }
    });
}

void rings(const Samples& in, PaneCanvas& left, PaneCanvas& right) {
    const PaneMeasures m = left.measures();
    const QPointF centre(m.W / 2, m.H / 2);
    const LastOf last = lastOf(in, 1);
    drawOnceForBoth(left, right, [&](PaneCanvas& pane) {
        for (int i = 0; i < 256; ++i)
            if (last[in.s(i)] == i)
                pane.circle(centre, in.s(i), grey(i));
    });
}

// Rays to the middle column. All are of one colour, so a ray to a pixel already reached is
// drawn only once: the picture is the same, at a fraction of the work for real sound. Rays 5 to
// 8 end at half heights, which the pane rounds to whole pixels (halves to even), so two heights
// often end on one pixel.
struct RayEnds {
    std::bitset<256> whole; // v, for the rays to v and to OH - v
    std::bitset<256> high;  // nearest(v / 2)
    std::bitset<256> low;   // OH - nearest(OH - v / 2)
    void add(int v, int OH) {
        whole[v] = true;
        high[static_cast<std::size_t>(std::nearbyint(v / 2.0))] = true;
        low[static_cast<std::size_t>(OH - std::nearbyint(OH - v / 2.0))] = true;
    }
};

void rays(const Samples& in, PaneCanvas& left, PaneCanvas& right, QRgb c1) {
    const PaneMeasures m = left.measures();
    const double W = m.W, mid = m.W / 2, OH = m.OH;
    const double half = m.H / 2, quarter = m.H / 4, threeQuarters = m.H * 0.75;
    RayEnds fromS, fromT; // rays from the left edge follow s, those from the right edge t
    for (int i = 0; i < 255; ++i) {
        fromS.add(in.s(i), m.OH);
        fromT.add(in.t(i), m.OH);
    }
    std::vector<QLineF> segments;
    segments.reserve(2 * 4 * 256);
    for (const auto& [x, ends] : {std::pair{W, &fromT}, std::pair{0.0, &fromS}})
        for (int v = 0; v < 256; ++v) {
            if (ends->whole[v]) {
                segments.emplace_back(x, half, mid, double(v));
                segments.emplace_back(x, half, mid, OH - v);
            }
            if (ends->high[v])
                segments.emplace_back(x, quarter, mid, double(v));
            if (ends->low[v])
                segments.emplace_back(x, threeQuarters, mid, OH - v);
        }
    drawOnceForBoth(left, right, [&](PaneCanvas& pane) { pane.lines(segments, c1); });
}

void wave(const Samples& in, PaneCanvas& left, PaneCanvas& right, QRgb c1) {
    const PaneMeasures m = left.measures();
    const float step = static_cast<float>(m.OW) / 255.0f;
    const double start = m.H / 2.0;
    // Each pane's own height places the samples; both start at picleft's half height.
    drawOnBoth(left, right, [&](PaneCanvas& pane) {
        const double H = pane.measures().H;
        QPointF at(0, start);
        for (int i = 0; i < 256; ++i) {
            const QPointF to(std::nearbyint(step * static_cast<float>(i)), H / 2 - in.s(i) / 2.0);
            pane.line(at, to, c1);
            at = to;
        }
    });
}

void flash(const Samples& in, PaneCanvas& left, PaneCanvas& right) {
    const PaneMeasures m = left.measures();
    const QRgb red = qRgb(in.s(1), 0, 0);
    drawOnBoth(left, right, [&](PaneCanvas& pane) {
        pane.box({0, 0}, {double(m.W), double(m.H)}, red, true);
    });
}

// One pane after the other: each pane's lines share one colour, so their order does not change
// the picture, and one pane at a time stays in the processor's cache where both would not.
void crossings(const Samples& in, PaneCanvas& left, PaneCanvas& right, QRgb c1) {
    const double OW = right.measures().OW;
    std::array<QLineF, 256> segments;
    for (int i = 0; i < 256; ++i)
        segments[i] = QLineF(0, 5.0 * i, OW, in.s(i));
    right.lines(segments, c1);
    for (int i = 0; i < 256; ++i)
        segments[i] = QLineF(0, in.s(i), OW, 5.0 * i);
    left.lines(segments, c1);
}

void covers(const VisualizerState& st, PaneCanvas& left, PaneCanvas& right) {
    if (st.AlbumCover.isNull())
        return;
    const double aw = st.albumss.width(), ah = st.albumss.height();
    const double OW = left.measures().OW;
    const QRectF front = st.AlbumCover.rect(), back = st.AlbumCoverB.rect();
    left.picture(st.AlbumCover, {st.AlbumX, st.albumY, aw, ah}, front);
    left.picture(st.AlbumCoverB, {st.AlbumX, st.albumY + ah, aw, ah}, back);
    right.picture(st.AlbumCover, {st.AlbumX - OW, st.albumY, aw, ah}, front);
    right.picture(st.AlbumCoverB, {st.AlbumX - OW, st.albumY + ah, aw, ah}, back);
}

} // namespace

Timers switchTimers(std::int16_t Visnum, Timers now) {
    if (Visnum < 0 || Visnum > 9)
        return now;
    if (Visnum == 8) {
        now.Timer2 = true;
        now.Timer1 = false;
        now.timbubcheck = true;
    } else {
        now.Timer2 = false;
        now.Timer1 = true;
        now.TL = false;
        now.TR = false;
    }
    return now;
}

void DrawData(VisualizerState& state, CaptureBuffer buffer, PaneCanvas& picleft,
              PaneCanvas& picright) {
    const int mode = state.Visnum;
    if (mode < 0 || mode > 9)
        return;
    if (mode == 9 && state.albumss.cacheKey() != state.AlbumCover.cacheKey())
        state.albumss = state.AlbumCover;
    state.timers = switchTimers(state.Visnum, state.timers);

    const QRgb c1 = toQRgb(state.visColor), c2 = toQRgb(state.visColor2);
    prepare(picleft, kRules[mode], c2);
    prepare(picright, kRules[mode], c2);

    const Samples in{buffer};
    switch (mode) {
    case 0:
        bars(in, picleft, picright, c1, c2);
        break;
    case 1:
        circles(in, picleft, picright, c2);
        break;
    case 2:
        squares(in, picleft, picright);
        break;
    case 3:
        rings(in, picleft, picright);
        break;
    case 4:
        rays(in, picleft, picright, c1);
        break;
    case 5:
        wave(in, picleft, picright, c1);
        break;
    case 6:
        flash(in, picleft, picright);
        break;
    case 7:
        crossings(in, picleft, picright, c1);
        break;
    case 8: // the bubble timers paint the panes
        break;
    case 9:
        covers(state, picleft, picright);
        break;
    }
}

} // namespace kj::visualizer
