// Pixel checks of the ten modes on QImage panes.

#include "jukebox/visualizer/DrawData.h"

#include "jukebox/visualizer/ImagePane.h"

#include <array>
#include <gtest/gtest.h>

namespace kj::visualizer {
namespace {

// Background that modes 0, 1, 3 and 9 clear to, and what mode 9 leaves around the covers. Pixels
// are compared as whole QRgb values.
constexpr QRgb kBlack = qRgb(0, 0, 0);
// Every check converts these colours with toQRgb before comparing, so the tests never rely on the
// raw number's byte order.
constexpr ColourValue kRed = 0x0000FF;   // visColor
constexpr ColourValue kGreen = 0x00FF00; // visColor2

using Buffer = std::array<std::uint8_t, 512>;

// Fills both channels of all 256 stereo frames with v. Frame i's left sample is byte 2 * i, and
// its right sample is byte 2 * i + 1.
Buffer filled(std::uint8_t v) {
    Buffer b;
    b.fill(v);
    return b;
}

// Two panes with a 2-pixel border, so inner and outer measures differ.
struct Panes {
    // With a border of 2, each pane's image is the outer size less 4. For example, 124 x 400 gives
    // a 120 x 400 image, which is the width the span and extent numbers below use.
    explicit Panes(QSize outer) : left(outer, 2), right(outer, 2) {}
    ImagePane left;
    ImagePane right;
    VisualizerState state;

    // Sets the mode and both colours before every call. Other state, such as timers and album
    // fields, carries over between draws on the same Panes.
    void draw(std::int16_t mode, const Buffer& buffer) {
        state.Visnum = mode;
        state.visColor = kRed;
        state.visColor2 = kGreen;
        DrawData(state, buffer, left, right);
    }
};

// Columns of a row that have the colour.
std::pair<int, int> span(const QImage& img, int y, QRgb colour) {
    // Both values stay -1 when row y has no pixel of the colour, so a pair of (-1, -1) asserts
    // absence.
    int first = -1, last = -1;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixel(x, y) == colour) {
            if (first < 0)
                first = x;
            last = x;
        }
    return {first, last};
}

// Leftmost and rightmost columns with any pixel other than the background.
std::pair<int, int> extent(const QImage& img, QRgb background) {
    // Starts inverted, so an image that is all background returns {width, -1}. Several tests use
    // that pair to mean the pane is uniformly that colour.
    int first = img.width(), last = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != background) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

TEST(DrawData, Mode0SilenceSplitsBarsAt71Point1FromEitherSide) {
    // W = 120: the first-colour bars (to W - 71.1 = 48.9) and the second-colour bars (from 71.1)
    // leave a gap, so both ends show.
    Panes p({124, 400});
    // Every frame is 128, so every 5-row band repeats the same bars. Row 1 lies inside the first
    // band.
    p.draw(0, filled(128));
    const QImage& l = p.left.image();
    const QImage& r = p.right.image();
    // Red covers columns 0 to 49 and green covers 71 to 119. Columns 50 to 70 stay black, which
    // the check at (60, 1) confirms.
    EXPECT_EQ(span(l, 1, toQRgb(kRed)), std::make_pair(0, 49));
    EXPECT_EQ(span(l, 1, toQRgb(kGreen)), std::make_pair(71, 119));
    EXPECT_EQ(span(r, 1, toQRgb(kGreen)), std::make_pair(0, 49));
    EXPECT_EQ(span(r, 1, toQRgb(kRed)), std::make_pair(71, 119));
    // Bars are 4 rows high on a 5-row pitch, the bars filled.
    for (int y : {0, 3, 5, 395})
        EXPECT_EQ(l.pixel(10, y), toQRgb(kRed)) << y;
    // Row 4 of each 5-row pitch is the gap: 4, 9 and 394 (= 5 * 78 + 4).
    for (int y : {4, 9, 394})
        EXPECT_EQ(l.pixel(10, y), kBlack) << y;
    EXPECT_EQ(l.pixel(60, 1), kBlack);
}

TEST(DrawData, Mode0FollowsEachSample) {
    Panes p({124, 400});
    Buffer b = filled(128);
    // Frame 3 owns rows 15 to 18, so row 16 tests it. Frame 4 owns rows 20 to 23, so row 21 tests
    // it.
    b[2 * 3] = 255; // frame 3: first-colour bar from 0 to -21.7, second from 141.7: off the pane
    b[2 * 4] = 0;   // frame 4: first-colour bar to 120, second from 0
    p.draw(0, b);
    const QImage& l = p.left.image();
    // The red bar runs leftwards off the pane, so only its corner at column 0 lands on the image.
    EXPECT_EQ(span(l, 16, toQRgb(kRed)), std::make_pair(0, 0)); // both corners are drawn
    EXPECT_EQ(span(l, 16, toQRgb(kGreen)), std::make_pair(-1, -1));
    EXPECT_EQ(span(l, 21, toQRgb(kGreen)), std::make_pair(0, 119));
}

TEST(DrawData, Mode1CirclesCentreAtOuterWidthTimes0Point4518) {
    Panes p({304, 600});
    p.draw(1, filled(128));
    // Centre x = 304 * 0.4518 = 137.3, radius 64.
    const auto [first, last] = extent(p.left.image(), kBlack);
    EXPECT_NEAR(first, 137.3 - 64, 1.0);
    EXPECT_NEAR(last, 137.3 + 64, 1.0);
    // The same buffer gives the right pane the same horizontal reach.
    EXPECT_EQ(extent(p.right.image(), kBlack), extent(p.left.image(), kBlack));
    EXPECT_EQ(p.left.image().pixel(137 - 64, 5 * 40), toQRgb(kGreen));
}

TEST(DrawData, Mode1FullScaleCentreAt0Point9WithRadius127) {
    Panes p({404, 600});
    p.draw(1, filled(255));
    const auto [first, last] = extent(p.left.image(), kBlack);
    // 404 * 0.9 = 363.6, so the leftmost point is about 236.6. The right side reaches 490.6, past
    // the 400-column image, so it is clipped at 399.
    EXPECT_NEAR(first, 404 * 0.9 - 127, 1.0);
    EXPECT_EQ(last, 399); // clipped at the inner edge
}

TEST(DrawData, Mode2Draws52SquareOutlinesOnTheCentre) {
    // The inner size is 600 x 700, so the centre is (300, 350). Each side of the coincident
    // squares lies 128 from the centre.
    Panes p({604, 704});
    Buffer b = filled(128);
    p.draw(2, b);
    const QImage& l = p.left.image();
    const int cx = 300, cy = 350;
    // All 52 squares coincide; the last, grey(255), is on top.
    EXPECT_EQ(l.pixel(cx - 128, cy), qRgb(255, 255, 255));
    EXPECT_EQ(l.pixel(cx + 128, cy), qRgb(255, 255, 255));
    EXPECT_EQ(l.pixel(cx, cy - 128), qRgb(255, 255, 255));
    EXPECT_EQ(l.pixel(cx, cy), toQRgb(kGreen)); // outline only, on the back colour visColor2
    // Every column that is not green is an outline column, and these span 172 to 428.
    EXPECT_EQ(extent(l, toQRgb(kGreen)), std::make_pair(cx - 128, cx + 128));

    // One square per fifth frame: frame 250 alone at full scale gives the 510 square in grey 250.
    b[2 * 250] = 255;
    p.draw(2, b);
    EXPECT_EQ(p.right.image().pixel(cx - 255, cy), qRgb(250, 250, 250));
    EXPECT_EQ(p.right.image().pixel(cx + 255, cy + 100), qRgb(250, 250, 250));
}

TEST(DrawData, Mode3RingsOfTheSampleRadius) {
    Panes p({404, 604});
    p.draw(3, filled(128));
    // The inner width is 400, so the centre is at x = 200, and a ring of radius 128 spans 72 to
    // 328.
    EXPECT_EQ(extent(p.left.image(), kBlack), std::make_pair(200 - 128, 200 + 128));
}

TEST(DrawData, Mode4DrawsTheEightRaysOfEveryFrame) {
    Panes p({124, 304});
    Buffer b;
    for (int i = 0; i < 512; ++i)
        b[i] = static_cast<std::uint8_t>((i * 37) % 256 / (i % 3 + 1)); // repeats and jumps
    p.draw(4, b);

    // This builds the expected picture with the same line primitive on the green background.
    // Comparing whole images then checks every ray of frames i and i + 1 for 255 consecutive
    // pairs.
    ImagePane expected({124, 304}, 2, toQRgb(kGreen));
    const double W = 120, mid = 60, OH = 304, H = 300;
    for (int i = 0; i < 255; ++i) {
        const double s = b[2 * i], t = b[2 * i + 2];
        const QRgb c = toQRgb(kRed);
        expected.line({W, H / 2}, {mid, t}, c);
        expected.line({0, H / 2}, {mid, s}, c);
        // The mirrored ends use the outer height (304), while the fans start from the inner
        // height's half (150), quarter (75) and three-quarter (225).
        expected.line({W, H / 2}, {mid, OH - t}, c);
        expected.line({0, H / 2}, {mid, OH - s}, c);
        expected.line({W, 75}, {mid, t / 2}, c);
        expected.line({0, 75}, {mid, s / 2}, c);
        expected.line({W, 225}, {mid, OH - t / 2}, c);
        expected.line({0, 225}, {mid, OH - s / 2}, c);
    }
    EXPECT_EQ(p.left.image(), expected.image());
    EXPECT_EQ(p.right.image(), expected.image());
}

TEST(DrawData, Mode5SilenceIsAFlatLineAtHalfHeightLess64) {
    Panes p({304, 404}); // H = 400
    p.draw(5, filled(128));
    for (ImagePane* pane : {&p.left, &p.right}) {
        const QImage& img = pane->image();
        // With H = 400, half height less 64 is 136. This is consistent with y = H/2 - s/2, since s
        // = 128 gives 136 and s = 0 gives 200.
        EXPECT_EQ(span(img, 136, toQRgb(kRed)), std::make_pair(0, 299));
        for (int y = 137; y <= 200; ++y) // the first, vertical segment at x = 0
            EXPECT_EQ(img.pixel(0, y), toQRgb(kRed)) << y;
        // Row 201 is background, so the vertical segment ends exactly at half height.
        EXPECT_EQ(img.pixel(0, 201), toQRgb(kGreen));
        EXPECT_EQ(img.pixel(150, 135), toQRgb(kGreen));
        EXPECT_EQ(img.pixel(150, 137), toQRgb(kGreen));
    }
}

TEST(DrawData, Mode5FollowsTheLeftChannelOnly) {
    Panes p({304, 404});
    Buffer b = filled(128);
    for (int i = 0; i < 256; ++i)
        b[2 * i + 1] = static_cast<std::uint8_t>(i); // right channel: ignored
    b[2 * 128] = 0;                                  // one left sample at the bottom
    p.draw(5, b);
    const QImage& img = p.left.image();
    // Frame 128 is at x = nearest(304 / 255 * 128) = 153, y = 200.
    EXPECT_EQ(img.pixel(153, 200), toQRgb(kRed));
    // Column 60 is far from frame 128, so it still sits on the flat line.
    EXPECT_EQ(img.pixel(60, 136), toQRgb(kRed));
    EXPECT_EQ(img.pixel(60, 200), toQRgb(kGreen));
}

TEST(DrawData, Mode7CrossesThePanesFromTheSampleHeights) {
    Panes p({304, 404});
    p.draw(7, filled(128));
    // The right-pane lines start at (0, 5i), so column 0 is red at each multiple of 5. Rows 5i + 2
    // fall between lines and stay background.
    for (int y = 0; y < 400; y += 5) { // right pane: from (0, 5i) to (OW, s(i))
        EXPECT_EQ(p.right.image().pixel(0, y), toQRgb(kRed)) << y;
        EXPECT_EQ(p.right.image().pixel(0, y + 2), toQRgb(kGreen)) << y;
    }
    // Left pane: every line starts at (0, s(i)) and ends at (OW, 5i).
    EXPECT_EQ(span(p.left.image(), 128, toQRgb(kRed)).first, 0);
    EXPECT_EQ(p.left.image().pixel(0, 127), toQRgb(kGreen));
}

TEST(DrawData, Mode6FillsBothPanesWithRedOfTheSecondLeftSample) {
    Panes p({104, 104});
    p.draw(6, filled(128));
    // An extent of (100, -1) means the whole 100 x 100 image is qRgb(128, 0, 0). Byte 2 is frame
    // 1's left sample.
    EXPECT_EQ(extent(p.left.image(), qRgb(128, 0, 0)), std::make_pair(100, -1));
    Buffer b = filled(128);
    b[2] = 200;
    p.draw(6, b);
    EXPECT_EQ(extent(p.right.image(), qRgb(200, 0, 0)), std::make_pair(100, -1));
}

TEST(DrawData, Mode8LeavesThePanesAsTheyAre) {
    Panes p({104, 104});
    p.left.setBackColor(qRgb(1, 2, 3));
    p.right.line({0, 0}, {50, 50}, qRgb(9, 9, 9));
    // copy() snapshots the pixels, so the comparisons do not depend on sharing with the pane's
    // image.
    const QImage left = p.left.image().copy(), right = p.right.image().copy();
    p.draw(8, filled(0));
    EXPECT_EQ(p.left.image(), left);
    EXPECT_EQ(p.right.image(), right);
}

TEST(DrawData, ModesOutside0To9DrawNothingAndKeepTheTimers) {
    // The values include both int16 extremes.
    for (std::int16_t mode : {10, -1, 32767, -32768}) {
        Panes p({104, 104});
        p.left.setBackColor(qRgb(1, 2, 3));
        const QImage left = p.left.image().copy(), right = p.right.image().copy();
        const Timers before{true, false, true, false, true};
        p.state.timers = before;
        p.draw(mode, filled(255));
        EXPECT_EQ(p.left.image(), left) << mode;
        EXPECT_EQ(p.right.image(), right) << mode;
        EXPECT_EQ(p.state.timers, before) << mode;
    }
}

TEST(DrawData, BackColourOfEachMode) {
    // Mode 6 clears to the colour the panes already had.
    const QRgb earlier = qRgb(7, 7, 7);
    // Indexed by mode. Modes 6 and 8 keep the background the panes already had.
    const QRgb expected[10] = {kBlack,         kBlack,  toQRgb(kGreen), kBlack,  toQRgb(kGreen),
                               toQRgb(kGreen), earlier, toQRgb(kGreen), earlier, kBlack};
    for (std::int16_t mode = 0; mode < 10; ++mode) {
        Panes p({104, 104});
        p.left.setBackColor(earlier);
        p.right.setBackColor(earlier);
        p.draw(mode, filled(128));
        EXPECT_EQ(p.left.backColor(), expected[mode]) << mode;
        EXPECT_EQ(p.right.backColor(), expected[mode]) << mode;
    }
}

TEST(DrawData, TimersOfEachMode) {
    const Timers cycler_from_on{true, false, false, false, true};
    const Timers cycler_from_off{true, false, false, false, false};
    const Timers bubbles_from_on{false, true, true, true, true};
    const Timers bubbles_from_off{false, true, false, false, true};
    const Timers allOn{true, true, true, true, true}, allOff{};
    // For every mode from 0 to 9 except 8, the first field goes on, the next three go off, and the
    // last is kept. Mode 8 turns the first field off, turns the second and last on, and keeps the
    // third and fourth.
    for (std::int16_t mode = 0; mode < 10; ++mode) {
        const bool bubbles = mode == 8;
        EXPECT_EQ(switchTimers(mode, allOn), bubbles ? bubbles_from_on : cycler_from_on) << mode;
        EXPECT_EQ(switchTimers(mode, allOff), bubbles ? bubbles_from_off : cycler_from_off) << mode;
    }
    // Modes outside 0 to 9 return the timers unchanged.
    EXPECT_EQ(switchTimers(10, allOn), allOn);
    EXPECT_EQ(switchTimers(-1, allOff), allOff);
}

TEST(DrawData, Mode9PaintsBothCoversAtTheScrollPosition) {
    // The image is 80 x 200. The front cover at (60, 10) covers columns 60 to 79 (clipped) and
    // rows 10 to 39. The back cover follows at rows 40 to 69, drawn at 40 x 30.
    Panes p({84, 204}); // W = 80, OW = 84
    QImage front(40, 30, QImage::Format_RGB32), back(20, 20, QImage::Format_RGB32);
    front.fill(qRgb(255, 0, 0));
    back.fill(qRgb(0, 0, 255));
    p.state.AlbumCover = front;
    p.state.AlbumCoverB = back;
    p.state.AlbumX = 60;
    p.state.albumY = 10;
    p.draw(9, filled(128));
    // albumss takes the front cover's size, not the back's.
    EXPECT_EQ(p.state.albumss.size(), QSize(40, 30));
    const QImage& l = p.left.image();
    EXPECT_EQ(l.pixel(65, 15), qRgb(255, 0, 0));
    EXPECT_EQ(l.pixel(65, 45), qRgb(0, 0, 255)); // back cover below, at the front's size
    // Row 75 is past the back cover's last row, 69. Column 55 is left of AlbumX.
    EXPECT_EQ(l.pixel(65, 75), kBlack);
    EXPECT_EQ(l.pixel(55, 15), kBlack);
    const QImage& r = p.right.image(); // at AlbumX - OW = -24: columns 0..15
    // 60 - 84 = -24, so the front cover spans columns -24 to 15 and only 0 to 15 show.
    EXPECT_EQ(r.pixel(10, 15), qRgb(255, 0, 0));
    EXPECT_EQ(r.pixel(20, 15), kBlack);
}

TEST(DrawData, Mode9WithoutACoverLeavesBothPanesBlack) {
    Panes p({84, 204});
    p.left.setBackColor(qRgb(5, 5, 5));
    p.state.AlbumCoverB = QImage(10, 10, QImage::Format_RGB32);
    p.draw(9, filled(128));
    // Without a front cover, albumss stays null and both panes clear to black. This happens even
    // though the left pane had another background and a back cover exists.
    EXPECT_TRUE(p.state.albumss.isNull());
    EXPECT_EQ(extent(p.left.image(), kBlack), std::make_pair(80, -1));
    EXPECT_EQ(extent(p.right.image(), kBlack), std::make_pair(80, -1));
}

TEST(ImagePane, AnImageHandedOutKeepsItsPixelsWhileThePaneDrawsOn) {
    ImagePane pane({50, 50});
    // A copy taken before drawing. The pane's later draws must leave it all black, so its extent
    // is (50, -1).
    const QImage shown = pane.image();
    pane.line({0, 0}, {49, 49}, qRgb(255, 0, 0));
    // Draws from the handed-out copy itself, which is still black, into a corner of the pane.
    pane.picture(shown, QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 10));
    pane.box({0, 0}, {5, 5}, qRgb(0, 255, 0), true);
    EXPECT_EQ(extent(shown, kBlack), std::make_pair(50, -1));
    // The diagonal pixel at (30, 30) lies outside the corner area that picture and box redrew, so
    // it keeps the line's red.
    EXPECT_EQ(pane.image().pixel(30, 30), qRgb(255, 0, 0));
}

} // namespace
} // namespace kj::visualizer
