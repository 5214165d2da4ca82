#include "jukebox/visualizer/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <optional>

namespace kj::visualizer::raster {
namespace {

// wmemset is the C library's fill of 32-bit words, vectorised where the processor allows, which
// a plain loop at this build's optimisation is not.
static_assert(sizeof(wchar_t) == sizeof(QRgb));
void fill(QRgb* to, int n, QRgb c) {
    std::wmemset(reinterpret_cast<wchar_t*>(to), static_cast<wchar_t>(c),
                 static_cast<std::size_t>(n));
}

struct Surface {
    explicit Surface(QImage& image)
        : bits(image.bits()), stride(image.bytesPerLine()), w(image.width()), h(image.height()) {}
    uchar* bits;
    qsizetype stride;
    int w;
    int h;

    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(bits + y * stride); }
    void put(int x, int y, QRgb c) const {
        if (x >= 0 && y >= 0 && x < w && y < h)
            row(y)[x] = c;
    }
    void span(int x1, int x2, int y, QRgb c) const {
        if (y < 0 || y >= h)
            return;
        x1 = std::max(x1, 0);
        x2 = std::min(x2, w - 1);
        if (x1 <= x2)
            fill(row(y) + x1, x2 - x1 + 1, c);
    }
};

// Cuts the line to the image, one pixel of margin kept, so that far-off end points cost
// nothing. False when nothing of it is inside.
bool clip(double& x0, double& y0, double& x1, double& y1, int w, int h) {
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 + 1, w - x0, y0 + 1, h - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const double ox = x0, oy = y0;
    x0 = ox + t0 * dx;
    y0 = oy + t0 * dy;
    x1 = ox + t1 * dx;
    y1 = oy + t1 * dy;
    return true;
}

// One axis of a line: where it starts and ends, the image's extent along it, the distance and
// the step in memory of one pixel towards the end.
struct Axis {
    int from, to, extent, length;
    qsizetype step;
};

// The side steps of the walk in closed form, as a fixed-point number with kFraction bits after
// the point: after k more steps the walk has stepped aside floor((r + 2 minor k) / (2 major))
// times more, r being what the error term held over at the first step. The fixed-point start
// and step are rounded up, so they never fall short; they stay within 1 / (2 major) of the true
// value (which is a multiple of that) as long as 2 major (steps + 1) < 2^kFraction, so the whole
// part is exact. Each step then costs two additions and no test, where the error term's test made
// every step wait for the one before.
constexpr int kFraction = 40;

struct FixedWalk {
    std::uint64_t start, step;
};

std::optional<FixedWalk> fixedWalk(qint64 r, qint64 minor, qint64 major, qint64 steps) {
    __extension__ typedef unsigned __int128 Wide;
    const Wide one = Wide(1) << kFraction, span = Wide(2 * major);
    if (span * Wide(steps + 1) >= one)
        return std::nullopt;
    return FixedWalk{std::uint64_t((Wide(r) * one + span - 1) / span),
                     std::uint64_t((Wide(2 * minor) * one + span - 1) / span)};
}

// Sets `steps` pixels from `at`, one step of `major` each and a side step of `minor` wherever
// the whole part of the fixed-point count goes up.
template <typename Minor>
void walkFixed(QRgb* at, qsizetype major, Minor minor, FixedWalk w, qint64 steps, QRgb colour) {
    std::uint64_t aside = w.start;
    qint64 j = 0;
    for (; j + 4 <= steps; j += 4) { // four at a time: the loop's own count is a quarter
        at[minor(static_cast<qsizetype>(aside >> kFraction))] = colour;
        at[major + minor(static_cast<qsizetype>((aside + w.step) >> kFraction))] = colour;
        at[2 * major + minor(static_cast<qsizetype>((aside + 2 * w.step) >> kFraction))] = colour;
        at[3 * major + minor(static_cast<qsizetype>((aside + 3 * w.step) >> kFraction))] = colour;
        aside += 4 * w.step;
        at += 4 * major;
    }
    for (; j < steps; ++j) {
        at[minor(static_cast<qsizetype>(aside >> kFraction))] = colour;
        aside += w.step;
        at += major;
    }
}

// The error-term walk from the pixel bits[start], one step along `major` for each along its length,
// a side step along `minor` after each step where the error term F is not negative. F starts at
// 2 minor - major, gains 2 minor a step and loses 2 major a side step, so after j steps the walk
// has stepped aside floor((2 minor j + major) / (2 major)) times. Both ends lie at most one pixel
// outside the image (see clip()) and both coordinates only move towards their ends: the steps on
// pixels inside are one run, found beforehand, and walked without a test per pixel.
void walk(QRgb* bits, qsizetype start, Axis major, Axis minor, QRgb colour) {
    const auto inside = [](const Axis& a, int v) { return v >= 0 && v < a.extent; };
    const int n = major.length, m = minor.length;
    const auto aside = [&](qint64 j) { return (2 * qint64(m) * j + n) / (2 * qint64(n)); };
    // The first and last steps inside along the major axis, then along the minor one.
    qint64 first = inside(major, major.from) ? 0 : 1;
    qint64 last = inside(major, major.to) ? n : n - 1;
    if (!inside(minor, minor.from)) {
        if (m == 0)
            return;
        first = std::max(first, (qint64(n) + 2 * m - 1) / (2 * m)); // once stepped aside
    }
    if (!inside(minor, minor.to))
        last = std::min(last, (2 * qint64(n) * m - n + 2 * m - 1) / (2 * m) - 1); // before the last
    if (first > last)
        return;
    if (n == 0) { // a single point
        bits[start] = colour;
        return;
    }
    const qint64 sideSteps = aside(first);
    QRgb* at = bits + (start + first * major.step + sideSteps * minor.step);
    const qint64 held = 2 * qint64(m) * first + n - 2 * qint64(n) * sideSteps; // 0 <= held < 2n
    const qint64 steps = last - first + 1;
    if (const auto fixed = fixedWalk(held, m, n, steps)) {
        const qsizetype side = minor.step;
        if (side == 1)
            walkFixed(
                at, major.step, [](qsizetype k) { return k; }, *fixed, steps, colour);
        else if (side == -1)
            walkFixed(
                at, major.step, [](qsizetype k) { return -k; }, *fixed, steps, colour);
        else
            walkFixed(
                at, major.step, [side](qsizetype k) { return k * side; }, *fixed, steps, colour);
        return;
    }
    // Lines too long for the fixed-point count: the error term itself, the side step chosen
    // without a branch (its pattern is one the processor could not predict).
    qint64 f = held + 2 * qint64(m) - 2 * qint64(n);
    for (qint64 j = first; j <= last; ++j) {
        *at = colour;
        const bool side = f >= 0;
        f += 2 * m - (side ? 2 * n : 0);
        at += major.step + (side ? minor.step : 0);
    }
}

void lineOn(const Surface& s, QPoint from, QPoint to, QRgb colour) {
    double fx = from.x(), fy = from.y(), tx = to.x(), ty = to.y();
    if (!clip(fx, fy, tx, ty, s.w, s.h))
        return;
    // Clipping only trims the far parts: the pixels inside stay those of the whole line as long
    // as both ends were inside; at the edges they may differ by one.
    int x0 = from.x(), y0 = from.y(), x1 = to.x(), y1 = to.y();
    if (fx != from.x() || fy != from.y()) {
        x0 = static_cast<int>(std::lround(fx));
        y0 = static_cast<int>(std::lround(fy));
    }
    if (tx != to.x() || ty != to.y()) {
        x1 = static_cast<int>(std::lround(tx));
        y1 = static_cast<int>(std::lround(ty));
    }
    // The classic error-term walk: one pixel per step along the longer (major) axis, and a side
    // step along the other where the error term says.
    const qsizetype row = s.stride / qsizetype(sizeof(QRgb));
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const qsizetype sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? row : -row;
    const bool steep = dx < dy;
    const Axis major = steep ? Axis{y0, y1, s.h, dy, sy} : Axis{x0, x1, s.w, dx, sx};
    const Axis minor = steep ? Axis{x0, x1, s.w, dx, sx} : Axis{y0, y1, s.h, dy, sy};
    walk(s.row(0), y0 * row + x0, major, minor, colour);
}

} // namespace

void line(QImage& image, QPoint from, QPoint to, QRgb colour) {
    lineOn(Surface(image), from, to, colour);
}

void lines(QImage& image, std::span<const Ends> ends, QRgb colour) {
    const Surface s(image);
    for (const auto& [from, to] : ends)
        lineOn(s, from, to, colour);
}

void fillRect(QImage& image, QRect rect, QRgb colour) {
    const Surface s(image);
    const int y1 = std::max(rect.top(), 0), y2 = std::min(rect.bottom(), s.h - 1);
    for (int y = y1; y <= y2; ++y)
        s.span(rect.left(), rect.right(), y, colour);
}

void outlineRect(QImage& image, QRect rect, QRgb colour) {
    const Surface s(image);
    s.span(rect.left(), rect.right(), rect.top(), colour);
    s.span(rect.left(), rect.right(), rect.bottom(), colour);
    const int y1 = std::max(rect.top(), 0), y2 = std::min(rect.bottom(), s.h - 1);
    for (int y = y1; y <= y2; ++y) {
        s.put(rect.left(), y, colour);
        s.put(rect.right(), y, colour);
    }
}

void circle(QImage& image, QPoint centre, int radius, QRgb colour) {
    const Surface s(image);
    const int cx = centre.x(), cy = centre.y();
    if (radius < 0 || cx + radius < 0 || cy + radius < 0 || cx - radius >= s.w ||
        cy - radius >= s.h)
        return;
    // Each step sets a pixel pair on each of four rows: a row is tested once, its two columns
    // without branches on the far side.
    const auto w = static_cast<unsigned>(s.w), h = static_cast<unsigned>(s.h);
    auto pair = [&](int row, int dxy) {
        if (static_cast<unsigned>(row) >= h)
            return;
        QRgb* const line = s.row(row);
        if (static_cast<unsigned>(cx + dxy) < w)
            line[cx + dxy] = colour;
        if (static_cast<unsigned>(cx - dxy) < w)
            line[cx - dxy] = colour;
    };
    int x = radius, y = 0, err = 1 - radius;
    while (x >= y) {
        pair(cy + y, x);
        pair(cy - y, x);
        pair(cy + x, y);
        pair(cy - x, y);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

} // namespace kj::visualizer::raster
