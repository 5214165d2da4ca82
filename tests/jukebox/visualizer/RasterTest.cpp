// Lines set the pixels of the classic error-term walk, one pixel per step along the longer axis,
// whatever way they are drawn: checked against that walk, written plainly here, for lines of
// every slope and direction, inside the image and reaching out of it.
#include "jukebox/visualizer/Raster.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace kj::visualizer {
namespace {

constexpr QRgb kBack = 0xFF000000, kInk = 0xFFFFFFFF;

// The walk from `from` to `to`, both included, on every pixel inside the image.
QImage walked(QSize size, QPoint from, QPoint to) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBack);
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), sx = x < to.x() ? 1 : -1;
    const int dy = -std::abs(to.y() - y), sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        if (image.valid(x, y))
            image.setPixel(x, y, kInk);
        if (x == to.x() && y == to.y())
            return image;
        if (dx >= -dy) { // wider than steep: a step along x every time
            const bool stepY = 2 * err <= dx;
            err += dy + (stepY ? dx : 0);
            x += sx;
            y += stepY ? sy : 0;
        } else {
            const bool stepX = 2 * err >= dy;
            err += dx + (stepX ? dy : 0);
            x += stepX ? sx : 0;
            y += sy;
        }
    }
}

QImage drawn(QSize size, QPoint from, QPoint to) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBack);
    raster::line(image, from, to, kInk);
    return image;
}

TEST(Raster, LinesSetThePixelsOfTheWalk) {
    const QSize size(60, 200);
    struct Case {
        QPoint from, to;
    };
    const Case cases[] = {
        {{5, 5}, {5, 150}},    {{5, 150}, {5, 5}},     // vertical, both ways
        {{0, 0}, {59, 199}},   {{59, 199}, {0, 0}},    // corner to corner
        {{10, 10}, {11, 190}}, {{11, 190}, {10, 10}},  // one step aside
        {{3, 7}, {40, 7}},     {{30, 30}, {30, 30}},   // flat, a single point
        {{0, 50}, {59, 109}},  {{0, 50}, {59, 110}},   // the last shallow and the first steep
        {{20, 100}, {45, 0}},  {{45, 199}, {20, 100}}, // steep, x falling
        {{60, 100}, {30, 0}},  {{30, 199}, {-1, 0}},   // starting or ending just outside
        {{-1, -1}, {60, 200}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawn(size, c.from, c.to), walked(size, c.from, c.to))
            << "(" << c.from.x() << ", " << c.from.y() << ") to (" << c.to.x() << ", " << c.to.y()
            << ")";

    // Random lines whose ends lie inside the image or one pixel outside it, where the
    // drawing's clipping keeps the pixels of the whole line.
    std::mt19937 random(2026);
    std::uniform_int_distribution<int> x(-1, size.width()), y(-1, size.height());
    for (int n = 0; n < 4000; ++n) {
        const QPoint from(x(random), y(random)), to(x(random), y(random));
        ASSERT_EQ(drawn(size, from, to), walked(size, from, to))
            << "(" << from.x() << ", " << from.y() << ") to (" << to.x() << ", " << to.y() << ")";
    }
}

// Lines as long as an image can make them: ones that the drawing's fixed-point count of side
// steps still takes, at a length where its rounding comes nearest to a side step taken a pixel
// early (halfway to it), and one too long for that count, walked the other way.
TEST(Raster, LongLinesSetThePixelsOfTheWalk) {
    struct Case {
        QSize size;
        QPoint from, to;
    };
    const Case cases[] = {
        {{739824, 2}, {0, 0}, {739823, 1}},
        {{739824, 2}, {739823, 0}, {0, 1}},
        {{800000, 2}, {-1, 0}, {800000, 1}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(drawn(c.size, c.from, c.to) == walked(c.size, c.from, c.to))
            << "(" << c.from.x() << ", " << c.from.y() << ") to (" << c.to.x() << ", " << c.to.y()
            << ")";
}

} // namespace
} // namespace kj::visualizer
